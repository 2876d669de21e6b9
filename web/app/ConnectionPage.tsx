// Set-up and recovery of the engine connection: workspace, engine, the close-to-tray choice,
// save and connect, reconnect, disconnect; the manual section and the details card are their own.

import { useStore } from "@nanostores/react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAppFields } from "../chat/use-app-fields";
import {
  connect,
  disconnect,
  discoverEngines,
  discoveryStore,
  errorText,
  openDialog,
  chosenAgentName,
  logout,
  savePreferences,
} from "../state";
import { AgentSettings } from "../settings/AgentSettings";
import { runOperation } from "../settings/run-operation";
import { EngineDiscovery } from "./EngineDiscovery";
import { ConnectionAdvanced } from "./ConnectionAdvanced";
import { ConnectionDetails } from "./ConnectionDetails";
import { useFollowedValue } from "./followed-value";

const statusPillText = { ready: "Connected", connecting: "Connecting…", idle: "Disconnected", error: "Disconnected" };

export function ConnectionPage() {
  const { status, busy, changing, preferences, agent, agentChoice } = useAppFields(
    "status",
    "busy",
    "changing",
    "preferences",
    "agent",
    "agentChoice",
  );
  const agentName = chosenAgentName({ agentChoice, agent });
  const corvaneChosen = agentChoice.kind === "corvane";
  const discovery = useStore(discoveryStore);
  const result = discovery.result;
  const savedCwd = preferences.cwd || "";
  const savedExecutable = preferences.executable || "";

  const { value: workspaceInput, choose: chooseWorkspace } = useFollowedValue(savedCwd, result, result?.suggestedWorkspace ?? "");
  const engineInput = useFollowedValue(savedExecutable, result, result?.engines[0]?.executable ?? "");
  const [closeToTrayInput, setCloseToTrayInput] = useState(() => preferences.closeToTray ?? true);
  const [actionPending, setActionPending] = useState(false);
  const [inlineError, setInlineError] = useState("");
  const hasEngines = (result?.engines.length ?? 0) > 0;
  const [advancedOpen, setAdvancedOpen] = useState(!hasEngines);
  const workspaceOnFocus = useRef("");

  useEffect(() => setAdvancedOpen(!hasEngines), [hasEngines]);

  const ready = status === "ready";
  const working = busy || changing || status === "connecting";
  const locked = actionPending || working;
  const workspace = workspaceInput.trim();

  const run = (action: () => Promise<unknown>) => runOperation(setActionPending, setInlineError, action, errorText);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (locked || workspace === "") return;
    void run(() =>
      savePreferences({
        ...preferences,
        cwd: workspace,
        executable: engineInput.value.trim() || null,
        closeToTray: closeToTrayInput,
      }),
    );
  };

  const browseWorkspace = () =>
    run(async () => {
      const folder = await openDialog({ directory: true });
      if (folder === null) return;
      chooseWorkspace(folder);
      void discoverEngines(folder);
    });

  return (
    <section className="page-content connection-page">
      <div className="page-heading">
        <div>
          <div className="eyebrow">SETUP &amp; RECOVERY</div>
          <h1>Connection</h1>
          <p>Connect to {agentName} on this computer.</p>
        </div>
        <span className={`status-pill ${status}`}>{statusPillText[status]}</span>
      </div>

      <form className="setup-card" onSubmit={submit}>
        <div className="step-heading">
          <span>1</span>
          <div>
            <h2>Choose a workspace</h2>
            <p>{agentName} can read files and run tools in this folder.</p>
          </div>
        </div>
        <label htmlFor="workspace-path">Workspace folder</label>
        <div className="input-action">
          <input
            id="workspace-path"
            required
            disabled={locked}
            placeholder="Choose a folder for your agent"
            value={workspaceInput}
            onChange={(event) => chooseWorkspace(event.target.value)}
            onFocus={() => (workspaceOnFocus.current = workspace)}
            onBlur={() => {
              // Only a changed folder is worth a new search (and its round of version probes).
              if (workspace !== "" && workspace !== workspaceOnFocus.current) void discoverEngines(workspace);
            }}
          />
          <button type="button" className="control" disabled={locked} onClick={() => void browseWorkspace()}>
            Browse…
          </button>
        </div>

        <div className="step-heading">
          <span>2</span>
          <div>
            <h2>Connect your engine</h2>
            <p>
              {corvaneChosen
                ? "Select an engine found on this computer, then connect. Your workspace has been suggested for you."
                : `${agentName} runs as chosen under Agent below. Your workspace has been suggested for you.`}
            </p>
          </div>
        </div>
        {corvaneChosen && (
          <EngineDiscovery value={engineInput.value} cwd={workspaceInput} disabled={locked} select={engineInput.choose} />
        )}

        <ConnectionAdvanced
          open={advancedOpen}
          setOpen={setAdvancedOpen}
          engine={engineInput}
          closeToTray={closeToTrayInput}
          setCloseToTray={setCloseToTrayInput}
          locked={locked}
          run={run}
        />

        {inlineError !== "" && (
          <p className="inline-error" role="alert">
            {inlineError}
          </p>
        )}

        <div className="connection-actions">
          <button type="submit" className="primary" disabled={locked || workspace === ""}>
            {actionPending || status === "connecting" ? "Connecting…" : "Save & connect"}
          </button>
          <button type="button" className="control" disabled={locked || !savedCwd} onClick={() => void run(connect)}>
            Reconnect
          </button>
          {ready && (
            <button type="button" className="quiet" disabled={locked} onClick={() => void run(disconnect)}>
              Disconnect
            </button>
          )}
          {ready && agent.canLogout === true && (
            <button type="button" className="quiet" disabled={locked} onClick={() => void run(() => logout(connect))}>
              Sign out of {agentName}
            </button>
          )}
        </div>
      </form>

      <article className="setup-card agent-card">
        <h2>Agent</h2>
        <AgentSettings off={locked} run={run} />
      </article>

      <ConnectionDetails />
    </section>
  );
}
