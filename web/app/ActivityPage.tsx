// The engine's standard-error output that the front end keeps, with a copy button.

import { showFailure } from "../chat/banner";
import { useAppFields } from "../chat/use-app-fields";
import { appStore } from "../state";
import { copyText } from "./clipboard";
import { LogLines } from "./LogLines";

export function ActivityPage() {
  const { logs, status, busy, engine } = useAppFields("logs", "status", "busy", "engine");
  const heading = busy ? "Agent is working" : status === "ready" ? "Engine connected" : "Engine offline";

  return (
    <section className="page-content activity-page">
      <div className="page-heading">
        <div>
          <div className="eyebrow">DIAGNOSTICS</div>
          <h1>Activity &amp; logs</h1>
          <p>Live output from your local engine. No telemetry is sent.</p>
        </div>
        <button
          type="button"
          className="control"
          onClick={(event) => copyText(appStore.get().logs, event.currentTarget).catch(showFailure)}
        >
          Copy logs
        </button>
      </div>
      <div className="setup-card">
        <h2>{heading}</h2>
        <p className="engine-path muted">{engine || "Connect an engine to see its output."}</p>
        <pre>{logs.length > 0 ? <LogLines lines={logs} /> : "No engine output yet."}</pre>
      </div>
    </section>
  );
}
