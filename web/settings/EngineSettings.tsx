// The Settings dialog's engine group: an installed engine, a typed or browsed path, and
// "Save and reconnect". The path follows discovery until the user edits it.

import { useStore } from "@nanostores/react";
import { useEffect, useState } from "react";
import { useAppFields } from "../chat/use-app-fields";
import { discoveryStore, openDialog, savePreferences } from "../state";
import { EngineDiscovery } from "../app/EngineDiscovery";
import type { DialogActions } from "./dialog-actions";

export const EXECUTABLE_CHOOSER_TITLE = "Choose the Corvane executable";

interface EngineSettingsProps {
  actions: DialogActions;
  off: boolean;
  close: () => void;
}

export function EngineSettings({ actions, off, close }: EngineSettingsProps) {
  const { preferences, engine } = useAppFields("preferences", "engine");
  const discovery = useStore(discoveryStore).result;
  const firstFound = discovery?.engines[0]?.executable ?? "";
  const [path, setPath] = useState(() => preferences.executable || firstFound);
  const [edited, setEdited] = useState(false);
  const followsDiscovery = !edited && !preferences.executable;

  useEffect(() => {
    if (discovery && followsDiscovery) setPath(firstFound);
    // Only a new discovery result moves the path; an edit stops it for good.
  }, [discovery]);

  const choose = (chosen: string) => {
    setPath(chosen);
    setEdited(true);
  };

  const browse = () =>
    actions.run(async () => {
      const chosen = await openDialog({ directory: false, title: EXECUTABLE_CHOOSER_TITLE });
      if (chosen !== null) choose(chosen);
    });

  const save = () =>
    actions.run(async () => {
      const trimmed = path.trim();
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
        value={path}
        cwd={preferences.cwd || discovery?.suggestedWorkspace || ""}
        disabled={off}
        select={choose}
      />
      <label>
        Corvane executable
        <span className="field-row">
          <input
            type="text"
            value={path}
            placeholder="Auto-detect"
            spellCheck={false}
            onChange={(event) => choose(event.target.value)}
          />
          <button type="button" className="control" aria-label="Browse" disabled={off} onClick={() => void browse()}>
            Browse
          </button>
        </span>
      </label>
      <button type="button" className="primary" disabled={off} onClick={() => void save()}>
        Save and reconnect
      </button>
      <p className="muted engine-path">{engine || "Choose a project, then connect the engine."}</p>
    </>
  );
}
