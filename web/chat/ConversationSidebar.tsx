// The conversation column: new chat, project folder, and the searchable conversation list.
// The list renders only the conversations near its view, so thousands of them cost what a
// screenful costs; each title keeps to one line, the whole text in its tooltip.

import { useMemo, useRef } from "react";
import { CANNOT_REOPEN_ENTRY_TEXT, listSessions, newChat, openSession } from "../state";
import { showFailure } from "./banner";
import { matchingSessions, NO_PROJECT_TEXT, sessionDate, sessionTitle, workspaceName } from "./chat-texts";
import { Icon } from "./icons";
import { chooseProject } from "./project-chooser";
import { useAppFields } from "./use-app-fields";
import { gapProps, useWindowedList } from "./use-windowed-list";

// The height of one listed conversation until one is laid out (title and date, one line each).
const ITEM_ESTIMATE_PX = 66;
const estimateItem = () => ITEM_ESTIMATE_PX;

export interface ConversationSidebarProps {
  search: string;
  setSearch: (text: string) => void;
  closeDrawer: () => void;
  locked: boolean;
  canAct: boolean;
}

export function ConversationSidebar({ search, setSearch, closeDrawer, locked, canAct }: ConversationSidebarProps) {
  const { status, preferences, sessions, sessionId, cursor } = useAppFields(
    "status",
    "preferences",
    "sessions",
    "sessionId",
    "cursor",
  );
  const workspace = preferences.cwd || "";
  const listLocked = locked || status !== "ready";
  const shown = matchingSessions(sessions, search);
  const keys = useMemo(() => shown.map((session) => session.sessionId), [shown]);
  const scroller = useRef<HTMLElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const pieces = useWindowedList({ scroller, list, keys, estimate: estimateItem });

  return (
    <div className="sidebar conversation-sidebar">
      <button type="button" className="quiet mobile-history-toggle" onClick={closeDrawer}>
        Close conversations
        <Icon name="close" />
      </button>
      <button type="button" className="primary new-chat" disabled={!canAct} onClick={() => void newChat()}>
        <Icon name="plus" />
        New chat
        <kbd>⌘ / Ctrl N</kbd>
      </button>
      <button
        type="button"
        className="project quiet"
        disabled={locked}
        title={workspace || NO_PROJECT_TEXT}
        onClick={() => void chooseProject()}
      >
        <Icon name="folder" />
        <span>
          {workspaceName(workspace) || NO_PROJECT_TEXT}
          <small>Project folder</small>
        </span>
        <Icon name="chevron" />
      </button>
      <div className="history-heading">
        <h2>Conversations</h2>
        <button
          type="button"
          className="quiet"
          title="Refresh conversations"
          aria-label="Refresh conversations"
          disabled={listLocked}
          onClick={() => listSessions().catch(showFailure)}
        >
          <Icon name="refresh" />
        </button>
      </div>
      <input
        className="history-search"
        aria-label="Search conversations"
        placeholder="Search conversations…"
        value={search}
        onChange={(event) => setSearch(event.target.value)}
      />
      {/* While its entries are disabled (a turn runs) the list itself takes the focus, so it still scrolls by keyboard. */}
      <nav className="history" aria-label="Conversations" ref={scroller} tabIndex={listLocked ? 0 : undefined}>
        <div className="history-entries" ref={list}>
          {pieces.map((piece, position) => {
            if (piece.index === undefined) return <div key={`gap-${position}`} {...gapProps(piece.gap ?? 0)} />;
            const session = shown[piece.index];
            const title = sessionTitle(session);
            return (
              <button
                key={session.sessionId}
                type="button"
                data-index={piece.index}
                className={session.sessionId === sessionId ? "history-item selected" : "history-item"}
                title={title}
                disabled={listLocked || session.cannotReopen === true}
                onClick={() => {
                  closeDrawer();
                  void openSession(session.sessionId);
                }}
              >
                <span className="history-title">{title}</span>
                <small>{sessionDate(session.updatedAt)}</small>
                {session.cannotReopen === true && <small>{CANNOT_REOPEN_ENTRY_TEXT}</small>}
              </button>
            );
          })}
        </div>
        {sessions.length === 0 && <p className="empty-history">Your conversations will appear here.</p>}
        {cursor !== undefined && (
          <button type="button" className="quiet" disabled={locked} onClick={() => listSessions(true).catch(showFailure)}>
            Load more conversations
          </button>
        )}
      </nav>
    </div>
  );
}
