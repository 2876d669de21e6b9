// Writing text to the system clipboard from a click in the page. The button that asked says
// "Copied" for a moment (styles: [data-copied]) and the word is announced.

import { announce } from "./announce";

const COPIED_SHOWN_MS = 1500;
const resets = new WeakMap<HTMLElement, number>();

export async function copyText(text: string, button?: HTMLElement | null): Promise<void> {
  await navigator.clipboard.writeText(text);
  if (!button) return;
  button.dataset.copied = "";
  window.clearTimeout(resets.get(button));
  resets.set(
    button,
    window.setTimeout(() => delete button.dataset.copied, COPIED_SHOWN_MS),
  );
  announce("Copied");
}
