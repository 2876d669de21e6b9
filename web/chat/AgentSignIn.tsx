// The agent's own sign-in card: one button per method the agent named. While a method runs the
// buttons stay focusable (a disabled button would drop the focus to the page) and only refuse.

import { authenticate, type AgentSignIn as SignInState } from "../state";

export function AgentSignIn({ signIn }: { signIn: SignInState }) {
  const running = signIn.pending !== undefined;
  const runningName = signIn.methods.find((method) => method.methodId === signIn.pending)?.name;
  return (
    <section className="agent-sign-in" aria-label="Sign in to the agent">
      <h2>Sign in to continue</h2>
      <p>This agent needs you to sign in before it opens a conversation. Choose how:</p>
      <ul className="auth-methods">
        {signIn.methods.map((method) => (
          <li key={method.methodId}>
            <button
              type="button"
              className="control"
              aria-disabled={running}
              onClick={() => {
                if (!running) void authenticate(method.methodId);
              }}
            >
              {method.name}
            </button>
            {method.description !== undefined && <small>{method.description}</small>}
          </li>
        ))}
      </ul>
      {running && <p role="status">Signing in with {runningName}…</p>}
      {signIn.error !== undefined && (
        <p className="error" role="alert">
          {signIn.error}
        </p>
      )}
    </section>
  );
}
