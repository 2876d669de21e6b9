// The card at the top of the MCP servers page: the engine's Bittensor MCP connection and its
// one-step connect.

import { useCallback, useEffect, useState } from "react";
import { describeBittensorStatus } from "./bittensor-status";
import { EngineLink } from "./EngineLink";
import { fieldText, recordOf, type EngineRecord } from "./engine-fields";
import { runOperation } from "./run-operation";
import type { LinkOpener, WorkspaceRequest } from "./workspace-request";
import { FailureLine } from "./FailureLine";

export interface BittensorCardProps {
  request: WorkspaceRequest;
  onConnected?: () => void;
  openLink?: LinkOpener;
}

export function BittensorCard({ request, onConnected, openLink }: BittensorCardProps) {
  const [status, setStatus] = useState<EngineRecord | null>(null);
  const [failed, setFailed] = useState(false);
  const [connecting, setConnecting] = useState(false);
  const [notice, setNotice] = useState("");
  const [error, setError] = useState("");

  /** Reads the status; a failed read keeps the previous one and rethrows. */
  const readStatus = useCallback(async () => {
    try {
      const answer = recordOf(await request("/api/mcp/bittensor"));
      if (!answer) throw new Error("The engine answered the Bittensor MCP status without a record.");
      setStatus(answer);
      setFailed(false);
    } catch (failure) {
      setFailed(true);
      throw failure;
    }
  }, [request]);

  useEffect(() => {
    // The card shows its own notice for a failed read, not the failure's text.
    readStatus().catch(() => {});
  }, [readStatus]);

  const connect = (replace: boolean) => {
    setNotice("");
    return runOperation(setConnecting, setError, async () => {
      const answer = await request("/api/mcp/bittensor/connect", {
        method: "POST",
        body: JSON.stringify({ label: "Corvane", replace }),
      });
      setNotice(fieldText(recordOf(answer) ?? {}, "message"));
      await readStatus();
      onConnected?.();
    });
  };

  const { title, detail, action } = describeBittensorStatus(status, failed);
  const accessUrl = status ? fieldText(status, "access_url") : "";

  return (
    <section className="settings-panel bittensor-card" aria-label="Bittensor MCP">
      <h2>{title}</h2>
      <p>{detail}</p>
      {action && (
        <button
          type="button"
          className={action.replace ? undefined : "primary"}
          disabled={connecting}
          onClick={() => void connect(action.replace)}
        >
          {connecting ? "Connecting…" : action.label}
        </button>
      )}
      {status && !status.configured && (
        <p className="hint">
          Needs active access; the free plan is enough.{" "}
          {accessUrl && (
            <EngineLink url={accessUrl} openLink={openLink} onFailure={setError}>
              Get access
            </EngineLink>
          )}
        </p>
      )}
      {notice && <p role="status">{notice}</p>}
      <FailureLine text={error} />
    </section>
  );
}
