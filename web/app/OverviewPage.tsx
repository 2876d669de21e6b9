// The start page: the local engine's state with the next step to take, three status cards,
// the most recent conversations, and a retry after a failed connection.

import { useStore } from "@nanostores/react";
import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import {
  activePage,
  companionStore,
  connect,
  discoveryStore,
  openChatPage,
  openSession,
  agentLabelFor,
  setCompanionView,
  type AppState,
  type DiscoveryState,
} from "../state";

const RECENT_LIMIT = 5;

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

/** A conversation's time as a local date and time; engine text that is no date is shown as sent. */
function conversationTime(updatedAt: unknown): string {
  if (typeof updatedAt !== "string" || updatedAt === "") return "Saved conversation";
  const time = new Date(updatedAt);
  return Number.isNaN(time.getTime()) ? updatedAt : time.toLocaleString();
}

export function OverviewPage({ providers }: { providers: () => void }) {
  const { status, busy, changing, settings, sessions, preferences, agent, agentChoice } = useAppFields(
    "status",
    "busy",
    "changing",
    "settings",
    "sessions",
    "preferences",
    "agent",
    "agentChoice",
  );
  const agentLabel = agentLabelFor({ agentChoice, agent });
  const discovery = useStore(discoveryStore);
  const { trayAvailable } = useStore(companionStore);
  const ready = status === "ready";
  const working = busy || changing || status === "connecting";
  const model = settings.model;
  const currentModel = model?.options.find((option) => option.id === model.current);
  const openQuickChat = () => void setCompanionView("quick");
  const manageConnection = () => activePage.set("connection");

  const cards = [
    {
      icon: "link",
      eyebrow: "CONNECTION",
      heading: "This computer",
      text: ready
        ? agentLabel
          ? `Connected to ${agentLabel} over native ACP`
          : "Connected over native ACP"
        : agentLabel ?? "Local engine",
      button: "Manage connection",
      action: manageConnection,
    },
    {
      icon: "cpu",
      eyebrow: "AI ACCESS",
      heading: currentModel?.label ?? "Connect a provider",
      text: "Uses the same credentials as the CLI.",
      button: "AI providers",
      action: providers,
    },
    {
      icon: "sparkle",
      eyebrow: "ALWAYS WITHIN REACH",
      heading: trayAvailable ? "Available in your tray" : "Desktop window",
      text: trayAvailable
        ? "Open Quick Chat or return to the dashboard from the Corvane icon."
        : "Keep this window minimized to leave Corvane running.",
      button: "Open Quick Chat",
      action: openQuickChat,
    },
  ] as const;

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

      <div className="status-grid">
        {cards.map((card) => (
          <article key={card.eyebrow} className="status-card">
            <span className="card-icon">
              <Icon name={card.icon} />
            </span>
            <div className="eyebrow">{card.eyebrow}</div>
            <h3>{card.heading}</h3>
            <p>{card.text}</p>
            <button type="button" className="text-button" onClick={card.action}>
              {card.button} <Icon name="arrow" />
            </button>
          </article>
        ))}
      </div>

      <div className="section-heading">
        <h2>Recent conversations</h2>
        <button type="button" className="quiet" disabled={!ready} onClick={openChatPage}>
          View all <Icon name="arrow" />
        </button>
      </div>
      {sessions.length > 0 ? (
        <div className="recent-list">
          {sessions.slice(0, RECENT_LIMIT).map((session) => (
            <button
              key={session.sessionId}
              type="button"
              disabled={!ready || working || session.cannotReopen === true}
              onClick={() => {
                activePage.set("chat");
                void openSession(session.sessionId);
              }}
            >
              <span className="recent-icon">
                <Icon name="chat" />
              </span>
              <span className="recent-text">
                {typeof session.title === "string" && session.title !== "" ? session.title : "Untitled conversation"}
                <small>{conversationTime(session.updatedAt)}</small>
              </span>
              <Icon name="external" />
            </button>
          ))}
        </div>
      ) : (
        <div className="empty-recent">
          <Icon name="history" />
          <div>
            <strong>No conversations yet.</strong>
            <p>Start a conversation to research the network or work on a project.</p>
          </div>
        </div>
      )}

      {status === "error" && (
        <button
          type="button"
          className="control"
          disabled={working || !preferences.cwd}
          onClick={() => void connect()}
        >
          Retry connection
        </button>
      )}
    </section>
  );
}
