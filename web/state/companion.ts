// Mirrors the host's companion state (full or Quick Chat view, tray) and follows its events.

import { invoke, listen } from "./host";
import type { CompanionInfo, CompanionView } from "./host-records";
import { FULL_VIEW, activePage, companionStore, errorText, patchState } from "./stores";

/** Follows "companion-view" and "companion-action", then reads the state; resolves to the unsubscribe. */
export async function subscribeCompanion(): Promise<() => void> {
  const unlisteners: Array<() => void> = [];
  const unsubscribe = () => unlisteners.splice(0).forEach((unlisten) => unlisten());
  try {
    // Subscribed before the state is read, so a view change during start-up is not lost.
    unlisteners.push(await listen<CompanionInfo>("companion-view", (info) => companionStore.set(info)));
    unlisteners.push(
      await listen<unknown>("companion-action", (action) => {
        if (action === "connection") activePage.set("connection");
      }),
    );
    companionStore.set(await invoke<CompanionInfo>("companion_info"));
  } catch (failure) {
    unsubscribe();
    throw failure;
  }
  return unsubscribe;
}

export async function setCompanionView(view: CompanionView): Promise<void> {
  try {
    companionStore.set(await invoke<CompanionInfo>("companion_view", { view }));
  } catch (failure) {
    patchState({ error: errorText(failure) });
  }
}

export function openChatPage(): void {
  activePage.set("chat");
  void setCompanionView(FULL_VIEW);
}

export function hideCompanion(): void {
  invoke("companion_hide").catch((failure: unknown) => patchState({ error: errorText(failure) }));
}
