// Writing text to the system clipboard, through the host: the page's own clipboard takes text
// only while the click that asked still counts, and a large text (every log line) would hold
// the page's thread for seconds. The text goes in pieces, one call each, so no task of the page
// is long however large the text; the host puts it on the clipboard at the last one.
//
// The clipboard holds UTF-8 text that ends at its first NUL: a NUL would cut the copy short
// and a lone surrogate has no UTF-8 form. Both are copied as U+FFFD (the host replaces the
// NULs), and the notice says how many were. The button that asked says "Copied" for a moment
// (styles: [data-copied]) and the word is announced.

import { invoke, patchState } from "../state";
import { announce } from "./announce";

const COPIED_SHOWN_MS = 1500;
const resets = new WeakMap<HTMLElement, number>();

/** UTF-16 units a piece holds at most: posting one takes a few milliseconds (a MiB, tens of them). */
export const CLIPBOARD_PIECE_UNITS = 256 * 1024;

// A high surrogate without its low half, or a low one without its high half.
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text with each lone surrogate as U+FFFD, and how many there were. */
export function wellFormed(text: string): { text: string; replaced: number } {
  if (text.isWellFormed()) return { text, replaced: 0 };
  let replaced = 0;
  const copyable = text.replace(LONE_SURROGATE, () => (replaced++, "\uFFFD"));
  return { text: copyable, replaced };
}

const isHighSurrogate = (unit: number) => unit >= 0xd800 && unit <= 0xdbff;

/** The lines joined by line feeds, in pieces of at most `size` units that never part a surrogate pair. */
export function* textPieces(lines: readonly string[], size = CLIPBOARD_PIECE_UNITS): Generator<string> {
  let parts: string[] = [];
  let length = 0;
  for (let index = 0; index < lines.length; index++) {
    let rest = index === lines.length - 1 ? lines[index] : `${lines[index]}\n`;
    while (length + rest.length > size) {
      let cut = size - length;
      if (cut > 0 && isHighSurrogate(rest.charCodeAt(cut - 1))) cut--;
      parts.push(rest.slice(0, cut));
      yield parts.join("");
      [parts, length, rest] = [[], 0, rest.slice(cut)];
    }
    parts.push(rest);
    length += rest.length;
  }
  if (length > 0) yield parts.join("");
}

// The page's number for each copy; a later copy drops an unfinished one.
let copies = 0;

/** Copies the text (or the lines, joined by line feeds) whole. */
export async function copyText(text: string | readonly string[], button?: HTMLElement | null): Promise<void> {
  const copy = ++copies;
  const pieces = textPieces(typeof text === "string" ? [text] : text);
  let replaced = 0;
  let next = pieces.next();
  // An empty text is still one piece: the clipboard then holds nothing.
  if (next.done) next = { done: false, value: "" };
  for (let piece = 0; !next.done; piece++) {
    const form = wellFormed(next.value);
    replaced += form.replaced;
    next = pieces.next();
    const answer = await invoke<{ replaced: number } | null>("clipboard_write", {
      text: form.text,
      copy,
      piece,
      last: !!next.done,
    });
    if (copy !== copies) return;
    if (answer) replaced += answer.replaced;
  }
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
