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
  (id) => ({ id, blob: null, replaced: 0 }),
);

export async function copyText(text: string, button?: HTMLElement | null): Promise<void> {
  const { text: copyable, replaced } = clipboardForm(text);
  await navigator.clipboard.writeText(copyable);
  copied(replaced, button);
}

/**
 * Copies `lines` joined by line breaks. The copy is built in the copy worker, so that megabytes
 * of lines cost the page only handing them over; the clipboard is given the copy to come while
 * the click still counts (it takes text only then). Where the page has no workers, or the
 * clipboard takes no copy to come, the copy is built here.
 */
export async function copyLines(lines: readonly string[], button?: HTMLElement | null): Promise<void> {
  if (typeof Worker === "undefined" || typeof ClipboardItem === "undefined") return copyText(lines.join("\n"), button);
  const answer = formInWorker({ lines });
  const blob = answer.then(({ blob: made }) => {
    if (!made) throw new Error("The copy could not be made.");
    return made;
  });
  await navigator.clipboard.write([new ClipboardItem({ "text/plain": blob })]);
  copied((await answer).replaced, button);
}

/** Says the copy is made: a notice for what was replaced, and "Copied" on the button that asked. */
function copied(replaced: number, button?: HTMLElement | null): void {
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
