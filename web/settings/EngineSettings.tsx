// The Settings dialog's engine group: an installed engine, a typed or browsed path, and
// "Save and reconnect". The path follows discovery until the user edits it.

import { useStore } from "@nanostores/react";
import { useAppFields } from "../chat/use-app-fields";
import { discoveryStore, openDialog, savePreferences } from "../state";
import { EngineDiscovery } from "../app/EngineDiscovery";
import { EnginePathField } from "../app/EnginePathField";
import { useFollowedValue } from "../app/followed-value";
import type { DialogActions } from "./dialog-actions";

const EXECUTABLE_CHOOSER_TITLE = "Choose the Corvane executable";

interface EngineSettingsProps {
  actions: DialogActions;
  off: boolean;
  close: () => void;
}

export function EngineSettings({ actions, off, close }: EngineSettingsProps) {
  const { preferences, engine } = useAppFields("preferences", "engine");
  const discovery = useStore(discoveryStore).result;
  const enginePath = useFollowedValue(preferences.executable || "", discovery, discovery?.engines[0]?.executable ?? "");

  const save = () =>
    actions.run(async () => {
      const trimmed = enginePath.value.trim();
      await savePreferences({
        ...preferences,
        cwd: preferences.cwd || discovery?.suggestedWorkspace || preferences.cwd,
        executable: trimmed === "" ? null : trimmed,
      });
      close();
    });

  return (
    <>
      <h3>Engine</h3>
      <p className="muted">
        Use the same Corvane installation and credentials as the CLI. Leave the path empty to detect an installed engine.
      </p>
      <EngineDiscovery
        value={enginePath.value}
        cwd={preferences.cwd || discovery?.suggestedWorkspace || ""}
        disabled={off}
        select={enginePath.choose}
      />
      <label>
        Corvane executable
        <span className="field-row">
          <EnginePathField
            engine={enginePath}
            placeholder="Auto-detect"
            browseText="Browse"
            browseLabel="Browse"
            disabled={off}
            alwaysEditable
            pick={() => openDialog({ directory: false, title: EXECUTABLE_CHOOSER_TITLE })}
            run={actions.run}
          />
        </span>
      </label>
      <button type="button" className="primary" disabled={off} onClick={() => void save()}>
        Save and reconnect
      </button>
      <p className="muted engine-path">{engine || "Choose a project, then connect the engine."}</p>
    </>
  );
}
