// The Connection page's manual section: the engine path, the installation guide and the
// close-to-tray choice. Open while discovery has found no engine.

import { useStore } from "@nanostores/react";
import { companionStore, invoke, openDialog } from "../state";
import { EnginePathField } from "./EnginePathField";
import { INSTALLATION_GUIDE_URL } from "./external-links";
import type { FollowedValue } from "./followed-value";

interface ConnectionAdvancedProps {
  open: boolean;
  setOpen: (open: boolean) => void;
  engine: FollowedValue;
  closeToTray: boolean;
  setCloseToTray: (closeToTray: boolean) => void;
  locked: boolean;
  run: (action: () => Promise<unknown>) => Promise<void>;
}

export function ConnectionAdvanced({ open, setOpen, engine, closeToTray, setCloseToTray, locked, run }: ConnectionAdvancedProps) {
  const { trayAvailable } = useStore(companionStore);
  return (
    <details className="connection-advanced" open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>Manual engine &amp; app preferences</summary>
      <label htmlFor="engine-path">
        Engine executable <span className="muted">(optional)</span>
      </label>
      <div className="input-action">
        <EnginePathField
          engine={engine}
          id="engine-path"
          placeholder="Find Corvane automatically"
          browseText="Browse…"
          disabled={locked}
          pick={() => openDialog()}
          run={run}
        />
      </div>
      <p className="muted">
        Need the engine?{" "}
        <button
          type="button"
          className="text-button"
          onClick={() => void run(() => invoke("open_external", { url: INSTALLATION_GUIDE_URL }))}
        >
          Open installation guide
        </button>
      </p>
      <label className="checkbox-row">
        <input
          type="checkbox"
          checked={closeToTray}
          disabled={locked || !trayAvailable}
          onChange={(event) => setCloseToTray(event.target.checked)}
        />
        <span>
          Keep Corvane running in the system tray when I close the window
          <small>
            {trayAvailable
              ? "Use Quit Corvane to stop the app and its engine."
              : "Tray unavailable in this desktop session. Closing the window will quit."}
          </small>
        </span>
      </label>
    </details>
  );
}
