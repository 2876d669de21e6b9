// The sign-in view shown in place of the pages while the engine asks for the product account.

import { useEffect, useRef, useState } from "react";
import type { AccountApi, LoginStart } from "./account-api";
import { webLink } from "./external-link";
import { runSignInFlow } from "./sign-in-flow";

export interface AccountSignInProps {
  api: AccountApi;
  /** Opens a link outside the page; without it the view offers an ordinary link. */
  openLink?: (url: string) => void;
  onSignedIn: () => void;
}

export function AccountSignIn({ api, openLink, onSignedIn }: AccountSignInProps) {
  const [flow, setFlow] = useState<LoginStart | null>(null);
  const [starting, setStarting] = useState(false);
  const [error, setError] = useState("");
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const signIn = async () => {
    setStarting(true);
    setError("");
    await runSignInFlow({
      api,
      openLink,
      onSignedIn,
      alive: () => mounted.current,
      showFlow: setFlow,
      showError: setError,
    });
    if (mounted.current) setStarting(false);
  };

  return (
    <section className="settings-panel account-sign-in" aria-label="Sign in to Corvane">
      <p className="eyebrow">CORVANE ACCOUNT</p>
      <h2>Sign in to Corvane</h2>
      <p>
        Corvane runs as your Corvane account. Sign in once on this computer; the terminal, dashboard, desktop app and editor share
        the same sign-in.
      </p>
      {flow ? (
        <>
          <p>Approve this code in your browser:</p>
          <p className="account-code">{flow.userCode}</p>
          <p>
            {openLink ? (
              <button type="button" className="text-button" onClick={() => openLink(flow.verificationUrl)}>
                Open the sign-in page again
              </button>
            ) : (
              <a href={webLink(flow.verificationUrl)} target="_blank" rel="noopener noreferrer">
                Open the sign-in page
              </a>
            )}{" "}
            · Waiting for approval…
          </p>
        </>
      ) : (
        <button type="button" className="primary" disabled={starting} onClick={() => void signIn()}>
          {starting ? "Starting…" : "Sign in"}
        </button>
      )}
      <p className="hint">New to Corvane? The sign-in page lets you create an account with Google, Microsoft or your email.</p>
      {error !== "" && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
