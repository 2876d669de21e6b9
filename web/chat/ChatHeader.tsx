// The chat's title line: conversation title, connection state, view switch and reconnect.

import { FULL_VIEW, connect, setCompanionView } from "../state";
import { connectionTexts, visibleControls } from "./chat-texts";
import { Icon } from "./icons";
import { useAppFields } from "./use-app-fields";

export interface ChatHeaderProps {
  quick: boolean;
  locked: boolean;
  drawerOpen: boolean;
  toggleDrawer: () => void;
}

/** The title's `code` spans drawn as code, their backticks dropped; a lone backtick stays as it is. */
function withInlineCode(text: string) {
  return text.split(/`([^`]+)`/).map((part, index) => (index % 2 === 1 ? <code key={index}>{part}</code> : part));
}

export function ChatHeader({ quick, locked, drawerOpen, toggleDrawer }: ChatHeaderProps) {
  const { status, title, preferences } = useAppFields("status", "title", "preferences");
  // One line however long the engine's title is; the whole of it in the tooltip.
  const heading = quick ? "Quick Chat" : visibleControls(title);
  return (
    <header className="chat-header">
      <div className="chat-heading">
        <h1 title={heading}>{withInlineCode(heading)}</h1>
        <span className={`connection ${status}`} role="status">
          <i />
          {connectionTexts[status]}
        </span>
      </div>
      <div className="header-actions">
        {!quick && (
          <button type="button" className="control mobile-history-toggle" aria-expanded={drawerOpen} onClick={toggleDrawer}>
            Conversations
          </button>
        )}
        {quick ? (
          <button type="button" className="control" onClick={() => void setCompanionView(FULL_VIEW)}>
            Open dashboard
            <Icon name="external" />
          </button>
        ) : (
          <button type="button" className="control" onClick={() => void setCompanionView("quick")}>
            Quick Chat
            <Icon name="external" />
          </button>
        )}
        <button type="button" className="control" disabled={locked || !preferences.cwd} onClick={() => void connect()}>
          <Icon name="refresh" />
          Refresh
        </button>
      </div>
    </header>
  );
}
