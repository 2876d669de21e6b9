// The engine installations that discovery found, as one radio group, with a new search and the
// installations that need attention.

import { useStore } from "@nanostores/react";
import { discoverEngines, discoveryStore, type DiscoveryState } from "../state";

export interface EngineDiscoveryProps {
  /** The selected executable. */
  value: string;
  /** The workspace a new search looks in. */
  cwd: string;
  disabled: boolean;
  select: (executable: string) => void;
}

function discoveryStatusText({ loading, error, result }: DiscoveryState): string {
  if (loading) return "Searching for installed Corvane engines…";
  if (error) return error;
  if (result && result.engines.length > 0) return "Choose an installed engine. No API keys are needed for detection.";
  return "No working engine found. Choose another workspace or browse to an installation below.";
}

export function EngineDiscovery({ value, cwd, disabled, select }: EngineDiscoveryProps) {
  const discovery = useStore(discoveryStore);
  const engines = discovery.result?.engines ?? [];
  const warnings = discovery.result?.warnings ?? [];

  return (
    <div className="engine-discovery">
      <div className="section-heading">
        <h3>Installed engines</h3>
        <button
          type="button"
          className="control"
          disabled={disabled || discovery.loading}
          onClick={() => void discoverEngines(cwd)}
        >
          Search again
        </button>
      </div>
      <p role="status" className="muted">
        {discoveryStatusText(discovery)}
      </p>
      <div className="engine-options" role="radiogroup" aria-label="Installed engines">
        {engines.map((engine, index) => (
          <label key={engine.executable} className={value === engine.executable ? "engine-option selected" : "engine-option"}>
            <input
              type="radio"
              name="installed-engine"
              value={engine.executable}
              checked={value === engine.executable}
              disabled={disabled}
              onChange={() => select(engine.executable)}
            />
            <span>
              <strong>{engine.version}</strong>
              <small>
                {engine.source}
                {index === 0 && " · Recommended"}
              </small>
              <code>{engine.executable}</code>
            </span>
          </label>
        ))}
      </div>
      {warnings.length > 0 && (
        <details className="discovery-details">
          <summary>Some installations need attention</summary>
          {warnings.map((warning) => (
            <p key={warning}>{warning}</p>
          ))}
        </details>
      )}
    </div>
  );
}
