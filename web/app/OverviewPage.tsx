// The start page: the local engine's state with the next step to take, the status cards, the
// most recent conversations, and a retry after a failed connection.

import { useStore } from "@nanostores/react";
import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import {
  activePage,
  connect,
  discoveryStore,
  openChatPage,
  agentLabelFor,
  setCompanionView,
  type AppState,
  type DiscoveryState,
} from "../state";
import { RecentConversations } from "./RecentConversations";
import { StatusCards } from "./StatusCards";

type HealthInput = Pick<AppState, "status" | "busy"> & { discovery: DiscoveryState };

export function healthHeading({ status, agentLabel }: Pick<AppState, "status"> & { agentLabel?: string }): string {
  if (status === "ready") return `${agentLabel ?? "Corvane"} is ready`;
  if (status === "connecting") return "Connecting to your agent";
  if (status === "error") return "Your connection needs attention";
  return "Let’s connect your agent";
}

export function healthParagraph({ status, busy, discovery }: HealthInput): string {
  if (busy) return "Working on your request. You can leave the window open or return from the tray.";
  if (status === "ready") {
    return "Research subnets and inspect the chain with your local engine. Conversations, credentials, and approvals stay in your Corvane profile.";
  }
  if (discovery.loading) return "Looking for Corvane installations on this computer…";
  if ((discovery.result?.engines.length ?? 0) > 0) {
    return "Corvane is installed. Review the detected engine and suggested workspace to connect.";
  }
  // A finished search that found nothing: say so, and where to go next.
  if (discovery.result && !discovery.error) {
    return "No Corvane engine was found on this computer. Install it with the installation guide on the Connection page, or choose its program there.";
  }
  return "Choose a workspace and connect your installed Corvane engine to get started.";
}

export function OverviewPage({ providers }: { providers: () => void }) {
  const { status, busy, changing, preferences, agent, agentChoice } = useAppFields(
    "status",
    "busy",
    "changing",
    "preferences",
    "agent",
    "agentChoice",
  );
  const agentLabel = agentLabelFor({ agentChoice, agent });
  const discovery = useStore(discoveryStore);
  const ready = status === "ready";
  const working = busy || changing || status === "connecting";
  const openQuickChat = () => void setCompanionView("quick");
  const manageConnection = () => activePage.set("connection");

  return (
    <section className="overview-page page-content">
      <div className="page-heading">
        <div>
          <div className="eyebrow">
            <span className="eyebrow-line" />
            WORKSPACE / BITTENSOR
          </div>
          <h1>
            Your next move,
            <br />
            <em>with perspective.</em>
          </h1>
          <p>A focused space for research, conversations, and the work ahead.</p>
        </div>
        <button type="button" className="control" onClick={openQuickChat}>
          <Icon name="sparkle" /> Quick Chat <Icon name="external" />
        </button>
      </div>

      <div className={`health-card ${status}`}>
        <div className="engine-index" aria-hidden="true">
          <span>τ</span>
          <small>ENGINE / 01</small>
        </div>
        <div className="health-copy">
          <div className="eyebrow">LOCAL ENGINE / CONNECTION STATUS</div>
          <h2>{healthHeading({ status, agentLabel })}</h2>
          <p>{healthParagraph({ status, busy, discovery })}</p>
        </div>
        <button type="button" className="primary" disabled={working} onClick={ready ? openChatPage : manageConnection}>
          {ready ? "Open chat" : "Set up connection"}
          <Icon name="arrow" />
        </button>
      </div>

      <StatusCards
        ready={ready}
        agentLabel={agentLabel}
        providers={providers}
        openQuickChat={openQuickChat}
        manageConnection={manageConnection}
      />

      <RecentConversations ready={ready} working={working} />

      {status === "error" && (
        <button type="button" className="control" disabled={working || !preferences.cwd} onClick={() => void connect()}>
          Retry connection
        </button>
      )}
    </section>
  );
}
