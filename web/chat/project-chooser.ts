// Choosing the workspace folder: the native chooser, then the preferences with the new folder,
// which reconnects the engine there.

import { appStore, openDialog, savePreferences } from "../state";
import { showFailure } from "./banner";

const CHOOSER_TITLE = "Choose a project for Corvane";

export async function chooseProject(): Promise<void> {
  try {
    const folder = await openDialog({ directory: true, title: CHOOSER_TITLE });
    if (folder === null) return;
    // Choosing the folder that already is the workspace still saves: it reconnects a broken chat.
    await savePreferences({ ...appStore.get().preferences, cwd: folder });
  } catch (failure) {
    showFailure(failure);
  }
}
