// The record that the release notice leaves in local storage just before the client restarts,
// so that the next start reopens the same conversation with the same draft. The same record
// is kept in the view's session storage while the page runs, for a page whose web process
// ends: that page cannot write anything any more, and the host shows it again in the same view,
// whose session storage outlives the web process.

import { isPlainObject } from "./session-settings";
import { appStore, composerDraft, patchState } from "./stores";

export const PENDING_RESTART_KEY = "corvane.pendingRestart";

export interface PendingRestart {
  cwd?: string | null;
  sessionId: string | null;
  draft: string;
}

type StorageName = "localStorage" | "sessionStorage";

/** The record of the page as it is now. */
export function currentRecord(): PendingRestart {
  const state = appStore.get();
  return { cwd: state.preferences.cwd ?? null, sessionId: state.sessionId, draft: composerDraft.get() };
}

function readRecord(storage: Storage): unknown {
  const text = storage.getItem(PENDING_RESTART_KEY);
  if (text === null) return undefined;
  storage.removeItem(PENDING_RESTART_KEY);
  try {
    return JSON.parse(text);
  } catch {
    // A record that cannot be read must not stop this start, nor every later one.
    return undefined;
  }
}

/** Consumes the record in STORAGE; restores it only when it belongs to the loaded workspace. */
export function restorePendingRestart(loadedCwd: string | null | undefined, storage: StorageName = "localStorage"): void {
  let record: unknown;
  try {
    record = readRecord(globalThis[storage]);
  } catch {
    return; // storage unavailable in this page
  }
  if (!isPlainObject(record) || !("cwd" in record) || record.cwd !== loadedCwd) return;
  if (typeof record.sessionId === "string" && record.sessionId !== "") patchState({ sessionId: record.sessionId });
  if (typeof record.draft === "string") composerDraft.set(record.draft);
}

/** Keeps the record in session storage as it changes, until the returned function is called. */
export function keepRecordForReload(): () => void {
  let kept: PendingRestart | undefined;
  const keep = () => {
    const record = currentRecord();
    if (kept && kept.cwd === record.cwd && kept.sessionId === record.sessionId && kept.draft === record.draft) return;
    kept = record;
    try {
      sessionStorage.setItem(PENDING_RESTART_KEY, JSON.stringify(record));
    } catch {
      // Storage unavailable or full: a reload then starts without the draft, as before.
    }
  };
  keep();
  const stops = [appStore.listen(keep), composerDraft.listen(keep)];
  return () => stops.forEach((stop) => stop());
}
