// The overview's most recent conversations, each reopened in the chat, or a word that there are
// none yet.

import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import { activePage, openChatPage, openSession } from "../state";

const RECENT_LIMIT = 5;

/** A conversation's time as a local date and time; engine text that is no date is shown as sent. */
function conversationTime(updatedAt: unknown): string {
  if (typeof updatedAt !== "string" || updatedAt === "") return "Saved conversation";
  const time = new Date(updatedAt);
  return Number.isNaN(time.getTime()) ? updatedAt : time.toLocaleString();
}

export function RecentConversations({ ready, working }: { ready: boolean; working: boolean }) {
  const { sessions } = useAppFields("sessions");
  return (
    <>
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
    </>
  );
}
