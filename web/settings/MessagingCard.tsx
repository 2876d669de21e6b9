// One messaging platform: its credentials as fields, saved with "Save & enable" or "Disable".
// Only the fields the user touched are sent, so untouched saved values stay.

import { useEffect, useRef, useState, type FormEvent } from "react";
import { EngineLink } from "./EngineLink";
import { saveBody, type Platform, type PlatformVariable } from "./messaging-platforms";
import { runOperation } from "./run-operation";
import { pathSegment, type LinkOpener, type WorkspaceRequest } from "./workspace-request";

export interface MessagingCardProps {
  platform: Platform;
  request: WorkspaceRequest;
  openLink?: LinkOpener;
  /** Reads the platform list again. */
  refresh: () => unknown;
}

export function MessagingCard({ platform, request, openLink, refresh }: MessagingCardProps) {
  const [typed, setTyped] = useState<ReadonlyMap<string, string>>(new Map());
  const [marked, setMarked] = useState<readonly string[]>([]);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  // Required fields are checked (and the web view says what is missing) only once the user has
  // typed in the form or tried to save it; until then they are only marked as required.
  const [touched, setTouched] = useState(false);
  const form = useRef<HTMLFormElement>(null);
  const submitWhenChecked = useRef(false);
  useEffect(() => {
    if (!touched || !submitWhenChecked.current) return;
    submitWhenChecked.current = false;
    form.current?.requestSubmit();
  }, [touched]);
  const type = (key: string, text: string) => setTyped((before) => new Map(before).set(key, text));

  const mark = (key: string, on: boolean) => {
    type(key, "");
    setMarked((before) => (on ? [...before.filter((k) => k !== key), key] : before.filter((k) => k !== key)));
  };

  const save = (enabled: boolean) => {
    setNotice("");
    return runOperation(setWorking, setError, async () => {
      await request(`/api/messaging/platforms/${pathSegment(platform.id)}`, {
        method: "PUT",
        body: saveBody(enabled, typed, marked),
      });
      setTyped(new Map());
      setMarked([]);
      setNotice("Saved. Start or restart the gateway to apply changes.");
      void refresh();
    });
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!touched) {
      // Submitted again once the required fields carry their check.
      submitWhenChecked.current = true;
      setTouched(true);
      return;
    }
    void save(true);
  };

  return (
    <article className="settings-panel messaging-card">
      <div className="section-heading">
        <h2>{platform.name}</h2>
        <span className="eyebrow">{platform.state}</span>
      </div>
      <p>{platform.description}</p>
      <EngineLink url={platform.docsUrl} openLink={openLink} onFailure={setError}>
        Open setup instructions
      </EngineLink>
      {platform.errorMessage && <p className="error">{platform.errorMessage}</p>}
      <form ref={form} onSubmit={submit} onInput={() => setTouched(true)}>
        {platform.variables.map((variable) => (
          <VariableField
            key={variable.key}
            platformName={platform.name}
            variable={variable}
            value={typed.get(variable.key) ?? ""}
            removing={marked.includes(variable.key)}
            working={working}
            checked={touched}
            type={type}
            mark={mark}
          />
        ))}
        <div className="toolbar">
          <button type="submit" className="primary" disabled={working}>
            Save & enable
          </button>
          {platform.enabled && (
            <button type="button" disabled={working} onClick={() => void save(false)}>
              Disable
            </button>
          )}
        </div>
      </form>
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
      {notice && <p role="status">{notice}</p>}
    </article>
  );
}

interface VariableFieldProps {
  platformName: string;
  variable: PlatformVariable;
  value: string;
  removing: boolean;
  working: boolean;
  /** Whether the required fields are checked yet. */
  checked: boolean;
  type: (key: string, text: string) => void;
  mark: (key: string, on: boolean) => void;
}

function VariableField({ platformName, variable, value, removing, working, checked, type, mark }: VariableFieldProps) {
  const { key, label, help, required, isSet, masked } = variable;
  return (
    <label>
      {required ? `${label} (required)` : label}
      <input
        type={masked ? "password" : "text"}
        aria-label={`${platformName} ${label}`}
        autoComplete="off"
        spellCheck={false}
        value={value}
        placeholder={isSet ? "Saved — leave blank to keep" : key}
        className={removing ? "removing" : undefined}
        disabled={working || removing}
        required={checked && required && (!isSet || removing)}
        aria-required={required && (!isSet || removing)}
        onChange={(event) => type(key, event.target.value)}
      />
      {help && <small>{help}</small>}
      {isSet && (
        <span className="clear-field">
          <input
            type="checkbox"
            aria-label={`Remove the saved ${platformName} ${label}`}
            checked={removing}
            onChange={(event) => mark(key, event.target.checked)}
          />{" "}
          Remove saved value
        </span>
      )}
    </label>
  );
}
