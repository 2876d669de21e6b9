// The card at the top of the MCP servers page: the engine's Bittensor MCP connection and its
// one-step connect.

import { useEffect, useRef, useState } from "react";
import { describeBittensorStatus } from "./bittensor-status";
import { describeError } from "./describe-error";
import { EngineLink } from "./EngineLink";
import { fieldText, recordOf, type EngineRecord } from "./engine-fields";
import type { LinkOpener, WorkspaceRequest } from "./workspace-request";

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
  const mounted = useRef(true);

  /** Reads the status; a failed read keeps the previous one and rethrows. */
  const readStatus = async () => {
    try {
      const answer = recordOf(await request("/api/mcp/bittensor"));
      if (!answer) throw new Error("The engine answered the Bittensor MCP status without a record.");
      if (!mounted.current) return;
      setStatus(answer);
      setFailed(false);
    } catch (failure) {
      if (mounted.current) setFailed(true);
      throw failure;
    }
  };

  useEffect(() => {
    mounted.current = true;
    // The card shows its own notice for a failed read, not the failure's text.
    readStatus().catch(() => {});
    return () => {
      mounted.current = false;
    };
  }, []);

  const connect = async (replace: boolean) => {
    setConnecting(true);
    setError("");
    setNotice("");
    try {
      const answer = await request("/api/mcp/bittensor/connect", {
        method: "POST",
        body: JSON.stringify({ label: "Corvane", replace }),
      });
      if (!mounted.current) return;
      setNotice(fieldText(recordOf(answer) ?? {}, "message"));
      await readStatus();
      onConnected?.();
    } catch (failure) {
      if (mounted.current) setError(describeError(failure));
    } finally {
      if (mounted.current) setConnecting(false);
    }
  };

  const { title, detail, action } = describeBittensorStatus(status, failed);
  const accessUrl = status ? fieldText(status, "access_url") : "";

  return (
    <section className="settings-panel bittensor-card" aria-label="Bittensor MCP">
      <h3>{title}</h3>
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
      {error && (
        <p className="error" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}
