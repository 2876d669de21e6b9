// The agent's own sign-in card: one entry per method the agent named. A method the agent runs
// itself is one button; a key the agent reads from its environment gets a masked field; a
// terminal login opens the user's terminal and waits for Done. While a method runs the buttons
// stay focusable (a disabled button would drop the focus to the page) and only refuse.

import { useState } from "react";
import {
  authenticate,
  cancelSignIn,
  connect,
  signInInTerminal,
  signInWithKey,
  terminalDone,
  type AgentSignIn as SignInState,
  type AuthChoice,
} from "../state";
import { openExternalLink } from "../settings/workspace-request";
import { InlineMarkdown } from "./InlineMarkdown";
import { useAppFields } from "./use-app-fields";

function KeyForm({ method, running }: { method: AuthChoice; running: boolean }) {
  const [value, setValue] = useState("");
  const id = `sign-in-key-${method.methodId}`;
  return (
    <form
      className="sign-in-key"
      onSubmit={(event) => {
        event.preventDefault();
        if (!running && value !== "") void signInWithKey(method.methodId, value, connect);
      }}
    >
      <label htmlFor={id}>{method.variable}</label>
      <span className="field-row">
        <input
          id={id}
          type="password"
          autoComplete="off"
          spellCheck={false}
          value={value}
          onChange={(event) => setValue(event.target.value)}
        />
        <button type="submit" className="control" aria-disabled={running || value === ""}>
          {method.name}
        </button>
      </span>
    </form>
  );
}

export function AgentSignIn({ signIn }: { signIn: SignInState }) {
  const { agentLink: link } = useAppFields("agentLink");
  const running = signIn.pending !== undefined || signIn.terminal !== undefined;
  const runningName = signIn.methods.find((method) => method.methodId === (signIn.pending ?? signIn.terminal))?.name;
  return (
    <section className="agent-sign-in" aria-label="Sign in to the agent">
      <h2>Sign in to continue</h2>
      <p>This agent needs you to sign in before it opens a conversation. Choose how:</p>
      <ul className="auth-methods">
        {signIn.methods.map((method) => (
          <li key={method.methodId}>
            {method.kind === "env_var" ? (
              <KeyForm method={method} running={running} />
            ) : (
              <button
                type="button"
                className="control"
                aria-disabled={running}
                onClick={() => {
                  if (running) return;
                  if (method.kind === "terminal") void signInInTerminal(method.methodId);
                  else void authenticate(method.methodId);
                }}
              >
                {method.name}
              </button>
            )}
            {method.description !== undefined && (
              <small>
                <InlineMarkdown text={method.description} />
              </small>
            )}
          </li>
        ))}
      </ul>
      {link !== null && (
        <p className="sign-in-link">
          The agent asks you to open{" "}
          <a
            href={link}
            onClick={(event) => {
              event.preventDefault();
              void openExternalLink(link).catch(() => {});
            }}
          >
            {link}
          </a>
        </p>
      )}
      {signIn.pending !== undefined && <p role="status">Signing in with {runningName}…</p>}
      {signIn.terminal !== undefined && <p role="status">Finish signing in in the terminal window, then choose Done.</p>}
      {running && (
        <span className="sign-in-actions">
          {signIn.terminal !== undefined && (
            <button type="button" className="primary" onClick={() => void terminalDone()}>
              Done
            </button>
          )}
          <button type="button" className="quiet" onClick={() => void cancelSignIn(connect)}>
            Cancel
          </button>
        </span>
      )}
      {signIn.error !== undefined && (
        <p className="error" role="alert">
          {signIn.error}
        </p>
      )}
    </section>
  );
}
