// The root component: starts the session core and the companion subscription, and lays out the
// navigation, the banners, the account gate, the chat (kept mounted while other pages show)
// and the current page. In the Quick Chat view only the chat remains.

import { useStore } from "@nanostores/react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { showFailure } from "../chat/banner";
import { NO_TOOL_TITLE } from "../chat/ApprovalCard";
import { ChatShell } from "../chat/ChatShell";
import { visibleControls } from "../chat/chat-texts";
import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import { accountApi } from "../settings/account-api";
import { AccountSignIn } from "../settings/AccountSignIn";
import { SettingsDialog } from "../settings/SettingsDialog";
import { WorkspaceManagement } from "../settings/WorkspaceManagement";
import { activePage, afterSignIn, companionStore, invoke, patchState, startUp, subscribeCompanion } from "../state";
import { ActivityPage } from "./ActivityPage";
import { announce } from "./announce";
import { ConnectionPage } from "./ConnectionPage";
import { ErrorBoundary } from "./ErrorBoundary";
import { NavigationColumn } from "./NavigationColumn";
import { OverviewPage } from "./OverviewPage";
import { ReleaseNotice } from "./ReleaseNotice";
import { SkipLink } from "./SkipLink";

function CurrentPage({ openSettings }: { openSettings: () => void }) {
  const page = useStore(activePage);
  switch (page) {
    case "overview":
      return <OverviewPage providers={openSettings} />;
    case "connection":
      return <ConnectionPage />;
    case "messaging":
    case "cron":
    case "mcp":
      // A new page kind starts with fresh state.
      return <WorkspaceManagement key={page} kind={page} />;
    case "activity":
      return <ActivityPage />;
    case "chat":
      return null;
  }
}

/** The failure banner, or the plain one-line notice, each with its dismiss button. */
function Banner({ kind, text, dismiss }: { kind: "error" | "notice"; text: string; dismiss: () => void }) {
  return (
    <div className={`${kind}-banner`} role={kind === "error" ? "alert" : "status"}>
      {visibleControls(text)}
      <button type="button" className="quiet" aria-label={`Dismiss ${kind}`} onClick={dismiss}>
        <Icon name="close" />
      </button>
    </div>
  );
}

export function AppRoot() {
  const quick = useStore(companionStore).view === "quick";
  const page = useStore(activePage);
  const { error, approvals, account, notice } = useAppFields("error", "approvals", "account", "notice");
  const [settingsOpen, setSettingsOpen] = useState(false);

  useEffect(() => {
    void startUp();
    let mounted = true;
    let unsubscribe: (() => void) | undefined;
    subscribeCompanion().then((stop) => {
      // Unmounted before the subscription came back: remove it at once.
      if (mounted) unsubscribe = stop;
      else stop();
    }, showFailure);
    return () => {
      mounted = false;
      unsubscribe?.();
    };
  }, []);

  // A permission request is announced wherever the user is, typing included.
  const approvalsSeen = useRef(0);
  useEffect(() => {
    const newest = approvals.at(-1);
    if (approvals.length > approvalsSeen.current && newest) {
      const title = newest.request.toolCall.title;
      announce(`Permission required: ${title == null ? NO_TOOL_TITLE : visibleControls(title).slice(0, 200)}`);
    }
    approvalsSeen.current = approvals.length;
  }, [approvals]);

  const openSettings = () => setSettingsOpen(true);
  const chatShown = quick || page === "chat";
  const gate = account === "required" && page !== "connection";

  // Once signed in, the sign-in view goes and the page it stood for comes: a focus left in the
  // view goes to the start of the main column (where the skip link leads), before any frame
  // shows it on the page body.
  const main = useRef<HTMLElement>(null);
  const gated = useRef(gate);
  useLayoutEffect(() => {
    const active = document.activeElement;
    if (gated.current && !gate && (active === null || active === document.body)) main.current?.focus({ preventScroll: true });
    gated.current = gate;
  }, [gate]);

  return (
    <div className={quick ? "companion-shell compact" : "companion-shell"}>
      {!quick && <SkipLink target="main-content" />}
      {!quick && <NavigationColumn openSettings={openSettings} />}
      <main className="companion-main" id="main-content" tabIndex={-1} ref={main}>
        {!quick && <ReleaseNotice />}
        {error !== null && <Banner kind="error" text={error} dismiss={() => patchState({ error: null })} />}
        {notice !== null && <Banner kind="notice" text={notice} dismiss={() => patchState({ notice: null })} />}
        {approvals.length > 0 && !quick && page !== "chat" && (
          <button type="button" className="approval-notice" onClick={() => activePage.set("chat")}>
            Corvane needs your approval. Review request →
          </button>
        )}
        {gate ? (
          <section className="page-content">
            <AccountSignIn
              api={accountApi}
              onSignedIn={() => void afterSignIn()}
              openLink={(url) => invoke("open_external", { url }).catch(showFailure)}
            />
          </section>
        ) : (
          <>
            <div className="chat-host" hidden={!chatShown}>
              <ErrorBoundary>
                <ChatShell active={!settingsOpen && chatShown} />
              </ErrorBoundary>
            </div>
            {!quick && (
              <ErrorBoundary>
                <CurrentPage openSettings={openSettings} />
              </ErrorBoundary>
            )}
          </>
        )}
      </main>
      {settingsOpen && <SettingsDialog close={() => setSettingsOpen(false)} />}
    </div>
  );
}
