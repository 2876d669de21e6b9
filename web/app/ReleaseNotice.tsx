// The thin banner above the main column: which versions are installed, whether an update
// waits, and the Update and Restart actions. It re-checks every minute and on focus.

import { useRef, useState } from "react";
import { useAppFields } from "../chat/use-app-fields";
import { appStore, currentRecord, disconnect, invoke, isCorvaneAgent, PENDING_RESTART_KEY } from "../state";
import { readReleaseStatus, releaseFailureText, releaseNeedsAttention } from "./release-status";
import { ClippedText } from "./ClippedText";
import { ReleaseComponents } from "./ReleaseComponents";
import { useReleaseCheck } from "./use-release-check";

/** Characters of the release notes shown before "Show the rest". */
const RELEASE_NOTES_CLIP = 32_768;

export function ReleaseNotice() {
  const { engine, preferences, busy, changing, status, agentChoice, agent } = useAppFields(
    "engine",
    "preferences",
    "busy",
    "changing",
    "status",
    "agentChoice",
    "agent",
  );
  // Only the Corvane engine has a release to check: another agent is never run for one.
  const corvane = isCorvaneAgent({ agentChoice, agent });
  const executable = corvane ? engine || preferences.executable || "" : "";
  const workspace = preferences.cwd || "";

  const [updating, setUpdating] = useState(false);
  const [detailsOpen, setDetailsOpen] = useState(false);
  // The synchronous twin of `updating`, for the guards of checks, updates and restarts.
  const updatingFlag = useRef(false);
  const { releaseInfo, checkError, setCheckError, check } = useReleaseCheck(executable, workspace, updatingFlag);

  const view = releaseInfo ? readReleaseStatus(releaseInfo.status) : null;
  const running = view?.running ?? false;

  const update = async () => {
    const state = appStore.get();
    if (!executable || !workspace || state.busy || state.changing || updatingFlag.current) return;
    updatingFlag.current = true;
    setUpdating(true);
    setCheckError("");
    try {
      await disconnect();
      await invoke("release_update", { executable, cwd: workspace });
      setDetailsOpen(true);
      updatingFlag.current = false;
      await check(true);
    } catch (failure) {
      setCheckError(releaseFailureText(failure));
    } finally {
      updatingFlag.current = false;
      setUpdating(false);
    }
  };

  const restart = async () => {
    const state = appStore.get();
    if (state.busy || state.changing || updatingFlag.current || running) return;
    try {
      localStorage.setItem(PENDING_RESTART_KEY, JSON.stringify(currentRecord()));
      await invoke("release_restart");
    } catch (failure) {
      setCheckError(releaseFailureText(failure));
    }
  };

  if (!corvane || (view === null && checkError === "")) return null;

  const attention = releaseInfo !== null && releaseNeedsAttention(releaseInfo.status);
  let line: string;
  if (updating || running) line = "Updating Corvane…";
  else if (view && attention) line = `Corvane ${view.latestVersion} · update needs attention`;
  else line = `Corvane ${view?.currentVersion ?? ""}`;

  const showUpdate = view ? view.updateAvailable : checkError !== "";
  const showRestart = view?.components.some(({ id, state }) => id === "desktop" && state === "restart_required") ?? false;

  return (
    <section className="release-notice" aria-label="Product updates" aria-live="polite">
      <span>{line}</span>
      <button type="button" className="quiet" onClick={() => setDetailsOpen((open) => !open)}>
        {detailsOpen ? "Hide versions" : "Versions & updates"}
      </button>
      {showUpdate && (
        <button
          type="button"
          disabled={updating || busy || changing || status === "connecting" || running}
          onClick={() => void update()}
        >
          Update Corvane
        </button>
      )}
      {showRestart && (
        <button type="button" disabled={updating || busy || changing || running} onClick={() => void restart()}>
          Restart Corvane
        </button>
      )}
      {detailsOpen && (
        <div>
          {view && view.latestNotes !== "" && (
            <details open>
              <summary>What's new in {view.latestVersion}</summary>
              {/* A focusable region, so long notes scroll by keyboard too. */}
              <pre className="release-notes" tabIndex={0} role="region" aria-label="Release notes">
                <ClippedText text={view.latestNotes} limit={RELEASE_NOTES_CLIP} />
              </pre>
            </details>
          )}
          <ReleaseComponents components={view?.components ?? []} />
          <button type="button" className="quiet" disabled={updating} onClick={() => void check(true)}>
            Check now
          </button>
        </div>
      )}
      {view && view.receiptError !== "" && (
        <p className={attention ? "error" : "quiet"}>
          {attention ? "Update needs attention: " : "Previous update: "}
          {view.receiptError}
        </p>
      )}
      {view && view.error !== "" && <p className="error">Release check unavailable: {view.error}</p>}
      {checkError !== "" && <p className="error">Release check unavailable: {checkError}</p>}
    </section>
  );
}
