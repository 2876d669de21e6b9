// Writing text to the system clipboard from a click in the page, in the form the clipboard
// holds whole (clipboard-form.ts); the notice says how many characters were replaced. The button
// that asked says "Copied" for a moment (styles: [data-copied]) and the word is announced.

import { patchState } from "../state";
import { announce } from "./announce";
import { clipboardForm, type CopyAnswer, type CopyRequest } from "./clipboard-form";
import { workerRequests } from "./worker-requests";

export { clipboardForm };

const COPIED_SHOWN_MS = 1500;
const resets = new WeakMap<HTMLElement, number>();

const formInWorker = workerRequests<CopyRequest, CopyAnswer>(
  () => new Worker(new URL("./copy-worker.ts", import.meta.url), { type: "module" }),
  (id) => ({ id, text: null, replaced: 0 }),
);

export function copyText(text: string, button?: HTMLElement | null): Promise<void> {
  return copyForm(clipboardForm(text), button);
}

/**
 * Copies `lines` joined by line breaks. The copy is built in the copy worker (here only where
 * the page has no workers), so that megabytes of lines cost the page only handing them over.
 */
export async function copyLines(lines: readonly string[], button?: HTMLElement | null): Promise<void> {
  if (typeof Worker === "undefined") return copyText(lines.join("\n"), button);
  const { text, replaced } = await formInWorker({ lines });
  if (text === null) throw new Error("The copy could not be made.");
  return copyForm({ text, replaced }, button);
}

async function copyForm({ text: copyable, replaced }: { text: string; replaced: number }, button?: HTMLElement | null): Promise<void> {
  await navigator.clipboard.writeText(copyable);
  if (replaced > 0) {
    const what = replaced === 1 ? "1 character" : `${replaced.toLocaleString("en-US")} characters`;
    patchState({ notice: `Copied. ${what} that the clipboard cannot hold (NUL or a lone surrogate) became U+FFFD.` });
  }
  if (!button) return;
  button.dataset.copied = "";
  window.clearTimeout(resets.get(button));
  resets.set(
    button,
    window.setTimeout(() => delete button.dataset.copied, COPIED_SHOWN_MS),
  );
  announce("Copied");
}
