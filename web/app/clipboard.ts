// Writing text to the system clipboard from a click in the page. The clipboard holds text as
// UTF-8 that ends at its first NUL: a NUL would cut the copy short and a lone surrogate has
// no UTF-8 form. Both are copied as U+FFFD, and the notice says how many were. The button
// that asked says "Copied" for a moment (styles: [data-copied]) and the word is announced.

import { patchState } from "../state";
import { announce } from "./announce";

const COPIED_SHOWN_MS = 1500;
const resets = new WeakMap<HTMLElement, number>();

// A NUL, a high surrogate without its low half, or a low one without its high half.
const UNCOPYABLE = /\0|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text as the clipboard can hold it whole, and how many characters were replaced. */
export function clipboardForm(text: string): { text: string; replaced: number } {
  let replaced = 0;
  const copyable = text.replace(UNCOPYABLE, () => (replaced++, "\uFFFD"));
  return { text: copyable, replaced };
}

export async function copyText(text: string, button?: HTMLElement | null): Promise<void> {
  const { text: copyable, replaced } = clipboardForm(text);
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
