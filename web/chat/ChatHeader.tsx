// The chat's title line: conversation title, connection state, view switch and reconnect.

import { connect, setCompanionView } from "../state";
import { connectionTexts } from "./chat-texts";
import { Icon } from "./icons";
import { useAppFields } from "./use-app-fields";

export interface ChatHeaderProps {
  quick: boolean;
  locked: boolean;
  drawerOpen: boolean;
  toggleDrawer: () => void;
}

export function ChatHeader({ quick, locked, drawerOpen, toggleDrawer }: ChatHeaderProps) {
  const { status, title, preferences } = useAppFields("status", "title", "preferences");
  return (
    <header className="chat-header">
      <div>
        <h1>{quick ? "Quick Chat" : title}</h1>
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
          <button type="button" className="control" onClick={() => void setCompanionView("dashboard")}>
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
