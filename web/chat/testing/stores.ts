// Test-only: puts every store back to its value at load, and cleans the rendered tree.

import { act, cleanup } from "@testing-library/react";
import { activePage, appStore, companionStore, composerDraft, patchState, type AppState } from "../../state";
import { resetMessageExtras } from "../../state/message-extras";
import { resetSessionExtras } from "../../state/session-extras";

const initial = {
  app: appStore.get(),
  companion: companionStore.get(),
  page: activePage.get(),
  draft: composerDraft.get(),
};

export function resetStores(state: Partial<AppState> = {}): void {
  cleanup();
  appStore.set(initial.app);
  companionStore.set(initial.companion);
  activePage.set(initial.page);
  composerDraft.set(initial.draft);
  resetMessageExtras();
  resetSessionExtras();
  patchState(state);
}

/** A connected, idle chat with a workspace and a conversation. */
export const READY: Partial<AppState> = {
  status: "ready",
  preferences: { executable: null, cwd: "/home/me/subnet-project", closeToTray: null },
  sessionId: "s1",
  account: "ok",
};

/** Lets the next animation frame run (the transcript renders in it). */
export async function nextFrame(): Promise<void> {
  await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
}
