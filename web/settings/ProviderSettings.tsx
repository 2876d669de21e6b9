// The Settings dialog's model-provider group: the engine's providers, an API key form or a
// device sign-in with the provider, and a full reconnect once the engine uses the new one.

import { useEffect, useRef, useState, type FormEvent } from "react";
import { connect, errorText } from "../state";
import type { DialogActions } from "./dialog-actions";
import { openExternalLink } from "./workspace-request";
import { watchProviderFlow, type FlowWatch } from "./provider-flow";
import { providerApi, type Provider, type ProviderFlow } from "./providers-api";

interface ProviderSettingsProps {
  actions: DialogActions;
  off: boolean;
  close: () => void;
}

function SetupHint({ lead, tail }: { lead: string; tail: string }) {
  return (
    <p className="muted">
      {lead}
      <code>corvane setup</code>
      {tail}
    </p>
  );
}

export function ProviderSettings({ actions, off, close }: ProviderSettingsProps) {
  const { run, mounted, setMessage } = actions;
  const [providers, setProviders] = useState<Provider[]>([]);
  const [chosenId, setChosenId] = useState("");
  const [apiKey, setApiKey] = useState("");
  const [flow, setFlow] = useState<ProviderFlow | null>(null);
  const watch = useRef<FlowWatch | null>(null);

  useEffect(() => {
    providerApi.list().then(
      (list) => {
        if (!mounted.current) return;
        setProviders(list.providers);
        setChosenId(list.current ?? list.providers[0]?.id ?? "");
      },
      (failure) => {
        if (mounted.current) setMessage(errorText(failure));
      },
    );
    // Closing the dialog ends a running flow.
    return () => void watch.current?.end();
  }, [mounted, setMessage]);

  const chosen = providers.find((provider) => provider.id === chosenId);

  const endFlow = () => {
    void watch.current?.end();
    watch.current = null;
    setFlow(null);
  };

  const follow = (started: ProviderFlow) => {
    setFlow(started);
    watch.current = watchProviderFlow(providerApi, started, {
      done: () => {
        watch.current = null;
        setFlow(null);
        void connect().then(() => {
          if (mounted.current) close();
        });
      },
      failed: (text) => {
        watch.current = null;
        setFlow(null);
        setMessage(text);
      },
    });
  };

  const signIn = (provider: Provider) =>
    run(async () => {
      const started = await providerApi.startFlow(provider.id);
      if (!mounted.current) {
        void providerApi.cancelFlow(started.flowId);
        return;
      }
      follow(started);
    });

  const saveKey = (event: FormEvent) => {
    event.preventDefault();
    void run(async () => {
      await providerApi.set(chosenId, apiKey);
      setApiKey("");
      await connect();
      close();
    });
  };

  let action;
  if (chosen?.signIn) {
    action = (
      <button type="button" className="primary" disabled={off || flow !== null} onClick={() => void signIn(chosen)}>
        Sign in with {chosen.name}
      </button>
    );
  } else if (chosen?.envVar) {
    action = (
      <form onSubmit={saveKey}>
        <label>
          API key
          <input
            type="password"
            autoComplete="off"
            value={apiKey}
            placeholder={chosen.configured ? "Leave empty to use the saved key" : "Paste API key"}
            onChange={(event) => setApiKey(event.target.value)}
          />
        </label>
        <button type="submit" className="primary" disabled={off || (apiKey.trim() === "" && !chosen.configured)}>
          Connect provider
        </button>
      </form>
    );
  } else {
    action = <SetupHint lead="Use this provider’s login in " tail=", then Refresh." />;
  }

  return (
    <>
      <h3>Model provider</h3>
      <SetupHint
        lead="Connect a provider here, or use "
        tail=" in your terminal. API keys stay in Corvane’s credential storage."
      />
      <label>
        Provider
        <select
          value={chosenId}
          disabled={off || flow !== null}
          onChange={(event) => {
            setChosenId(event.target.value);
            setApiKey("");
          }}
        >
          {providers.map((provider, index) => (
            <option key={`${index}:${provider.id}`} value={provider.id}>
              {provider.configured ? `${provider.name} · configured` : provider.name}
            </option>
          ))}
        </select>
      </label>
      {chosen && <p className="muted">{chosen.description}</p>}
      {action}
      {flow && (
        <div className="sign-in">
          <p>Enter this code in your browser:</p>
          <strong>{flow.userCode}</strong>
          <button type="button" className="primary" onClick={() => void run(() => openExternalLink(flow.verificationUrl))}>
            Open sign-in page
          </button>
          <button type="button" className="control" onClick={endFlow}>
            Cancel sign-in
          </button>
          <p className="muted">Waiting for authorization…</p>
        </div>
      )}
    </>
  );
}
