// The Messaging page: the engine's messaging platforms, read on mount and every 10 s while the
// page is visible, and the gateway's start or restart.

import { useEffect, useRef, useState } from "react";
import { describeError } from "./describe-error";
import { MessagingCard } from "./MessagingCard";
import { gatewayStartable, platformsOf, type Platform } from "./messaging-platforms";
import { runOperation } from "./run-operation";
import type { LinkOpener, WorkspaceRequest } from "./workspace-request";
import { FailureLine } from "./FailureLine";

export const MESSAGING_REFRESH_MS = 10_000;

export interface MessagingWorkspaceProps {
  request: WorkspaceRequest;
  openLink?: LinkOpener;
}

export function MessagingWorkspace({ request, openLink }: MessagingWorkspaceProps) {
  const [platforms, setPlatforms] = useState<Platform[]>([]);
  const [loaded, setLoaded] = useState(false);
  const [working, setWorking] = useState(false);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");

  // Reads are not serialised: whichever answer arrives last is shown.
  const readList = async () => {
    try {
      const answer = await request("/api/messaging/platforms");
      setPlatforms(platformsOf(answer));
      setLoaded(true);
      setError("");
    } catch (failure) {
      setError(describeError(failure));
    }
  };
  const latestRead = useRef(readList);
  latestRead.current = readList;

  useEffect(() => {
    void latestRead.current();
    const timer = setInterval(() => {
      if (document.visibilityState === "visible") void latestRead.current();
    }, MESSAGING_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);

  const restartGateway = () => {
    setNotice("");
    return runOperation(setWorking, setError, async () => {
      await request("/api/gateway/restart", { method: "POST" });
      setNotice("Gateway start/restart requested. Connection status will refresh automatically.");
      await readList();
    });
  };

  return (
    <section className="messaging-workspace">
      <p>
        Connect your personal Corvane agent to Telegram, Discord, or Slack. These channels use your profile’s existing agent,
        credentials and tools.
      </p>
      <div className="toolbar">
        <button type="button" disabled={working} onClick={() => void readList()}>
          Refresh connections
        </button>
        <button type="button" disabled={working || !gatewayStartable(platforms)} onClick={() => void restartGateway()}>
          {working ? "Working…" : "Start / restart gateway"}
        </button>
      </div>
      <FailureLine text={error} />
      {notice && <p role="status">{notice}</p>}
      {!loaded && !error && <p role="status">Loading messaging connections…</p>}
      <p className="hint">
        Save credentials, set allowed user IDs, then start or restart the gateway. A saved token alone does not mean connected. If
        no background service is installed, run corvane gateway install or corvane gateway run in a terminal. Existing
        conversations keep their current tools until a new session.
      </p>
      <div className="messaging-grid">
        {platforms.map((platform) => (
          <MessagingCard key={platform.cardKey} platform={platform} request={request} openLink={openLink} refresh={readList} />
        ))}
      </div>
    </section>
  );
}
