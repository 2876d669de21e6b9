// The Settings dialog: engine updates and the account, the engine executable, and the model
// provider. Every button that reaches the engine or the host runs as one action at a time.

import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import { invoke, isCorvaneAgent, notOfferedByAgent } from "../state";
import { ACCOUNT_PAGE_URL } from "./account-service";
import { useDialogActions } from "./dialog-actions";
import { AgentSettings } from "./AgentSettings";
import { EngineSettings } from "./EngineSettings";
import { Modal } from "./Modal";
import { ProviderSettings } from "./ProviderSettings";
import { openExternalLink } from "./workspace-request";
import { FailureLine } from "./FailureLine";

export function SettingsDialog({ close }: { close: () => void }) {
  const actions = useDialogActions();
  const { running, message, run } = actions;
  const { busy, changing, status, engine, preferences, agentChoice, agent } = useAppFields(
    "busy",
    "changing",
    "status",
    "engine",
    "preferences",
    "agentChoice",
    "agent",
  );
  const off = running || busy || changing || status === "connecting";
  const corvane = isCorvaneAgent({ agentChoice, agent });

  const manageUpdates = () => run(() => invoke("dashboard_open", { executable: engine, cwd: preferences.cwd, session: null }));

  return (
    <Modal label="Settings" close={close} locked={running} className="settings">
      <header>
        <h2 id="settings-title">Settings</h2>
        <button type="button" className="quiet" aria-label="Close settings" disabled={running} onClick={close}>
          <Icon name="close" />
        </button>
      </header>

      <h3>Agent</h3>
      <AgentSettings off={off} run={run} />

      <h3>Updates &amp; account</h3>
      {corvane ? (
        <>
          <p className="muted">
            Engine updates are shared by all interfaces. Finish active work, then open Updates &amp; account in the local
            dashboard.
          </p>
          <button
            type="button"
            className="control"
            disabled={off || !engine || !preferences.cwd}
            onClick={() => void manageUpdates()}
          >
            Manage engine updates
          </button>
          <button type="button" className="quiet" onClick={() => void run(() => openExternalLink(ACCOUNT_PAGE_URL))}>
            Manage Corvane account
          </button>
          <p className="muted">
            The Corvane account is separate from model provider sign-in. Update the desktop package through your original
            installation channel.
          </p>
        </>
      ) : (
        <p className="muted not-offered" role="status">
          {notOfferedByAgent({ agentChoice, agent }, "engine updates, the web dashboard or a Corvane account")}
        </p>
      )}

      {agentChoice.kind === "corvane" && <EngineSettings actions={actions} off={off} close={close} />}
      {corvane ? (
        <ProviderSettings actions={actions} off={off} close={close} />
      ) : (
        <p className="muted not-offered" role="status">
          {notOfferedByAgent({ agentChoice, agent }, "model provider set-up here; set its keys as environment variables above")}
        </p>
      )}

      <FailureLine text={message} />
    </Modal>
  );
}
