// The full view's left column: brand, pages, the Quick Chat launcher and the footer.

import { useStore } from "@nanostores/react";
import { showFailure } from "../chat/banner";
import { BrandSymbol, Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import { activePage, appManifest, invoke, isCorvaneAgent, setCompanionView } from "../state";
import { AppearancePicker } from "./AppearancePicker";
import { connectionLabel, navigationPages } from "./navigation";

export function NavigationColumn({ openSettings }: { openSettings: () => void }) {
  const page = useStore(activePage);
  const { status, busy, engine, preferences, agentChoice, agent } = useAppFields(
    "status",
    "busy",
    "engine",
    "preferences",
    "agentChoice",
    "agent",
  );
  // The web dashboard is the Corvane engine's own; another agent has none.
  const corvane = isCorvaneAgent({ agentChoice, agent });
  const cwd = preferences.cwd || "";

  return (
    <aside className="companion-nav">
      <div className="brand">
        <span className="brand-mark">
          <BrandSymbol />
        </span>
        <span>
          Corvane
          <small>COMPANION</small>
        </span>
      </div>
      <div className="nav-label">YOUR SPACE</div>
      <nav aria-label="Main navigation">
        {navigationPages.map(({ id, label, icon }) => (
          <button key={id} type="button" aria-current={page === id ? "page" : undefined} onClick={() => activePage.set(id)}>
            <Icon name={icon} />
            {label}
          </button>
        ))}
      </nav>
      <button type="button" className="quick-launch" onClick={() => void setCompanionView("quick")}>
        <span>
          <Icon name="sparkle" />
          Quick Chat
          <Icon name="external" />
        </span>
        <small>Bittensor insight, a question away.</small>
      </button>
      <footer>
        {corvane && (
          <button
            type="button"
            className="quiet"
            disabled={!engine || !cwd}
            onClick={() => invoke("dashboard_open", { executable: engine, cwd, session: null }).catch(showFailure)}
          >
            <Icon name="monitor" />
            Open web dashboard
          </button>
        )}
        <button type="button" className="quiet" onClick={openSettings}>
          <Icon name="settings" />
          Settings &amp; providers
        </button>
        <span className={`connection ${status}`} role="status">
          <i />
          {connectionLabel({ status, busy })}
        </span>
        <button type="button" className="quiet quit-button" onClick={() => invoke("companion_quit").catch(showFailure)}>
          <Icon name="logout" />
          Quit Corvane
        </button>
        <AppearancePicker />
        <span className="muted version-label">CORVANE COMPANION · {appManifest.version}</span>
      </footer>
    </aside>
  );
}
