// The record that the release notice leaves in local storage just before the client restarts,
// so that the next start reopens the same conversation with the same draft.

import { isPlainObject } from "./session-settings";
import { composerDraft, patchState } from "./stores";

export const PENDING_RESTART_KEY = "corvane.pendingRestart";

export interface PendingRestart {
  cwd?: string | null;
  sessionId: string | null;
  draft: string;
}

function readRecord(): unknown {
  const text = localStorage.getItem(PENDING_RESTART_KEY);
  if (text === null) return undefined;
  localStorage.removeItem(PENDING_RESTART_KEY);
  try {
    return JSON.parse(text);
  } catch {
    // A record that cannot be read must not stop this start, nor every later one.
    return undefined;
  }
}

/** Consumes the record; restores it only when it belongs to the loaded workspace. */
export function restorePendingRestart(loadedCwd: string | null | undefined): void {
  let record: unknown;
  try {
    record = readRecord();
  } catch {
    return; // storage unavailable in this page
  }
  if (!isPlainObject(record) || !("cwd" in record) || record.cwd !== loadedCwd) return;
  if (typeof record.sessionId === "string" && record.sessionId !== "") patchState({ sessionId: record.sessionId });
  if (typeof record.draft === "string") composerDraft.set(record.draft);
}
