// Copy buttons on the code blocks of a converted message. The converted HTML is the renderer's,
// not React's, so the buttons are added to it after each update and their clicks are taken from
// the container's own click handler. Each copies its block's whole text through the page's
// clipboard.

import { copyText } from "../app/clipboard";
import { errorText, patchState } from "../state";

const BUTTON_CLASS = "copy-code";
/** What the buttons add to a converted message. */
export const CODE_COPY_BUTTONS = `.${BUTTON_CLASS}`;

export function addCodeCopyButtons(container: HTMLElement): void {
  for (const block of container.querySelectorAll("pre")) {
    if (block.querySelector(`:scope > ${CODE_COPY_BUTTONS}`)) continue;
    const button = document.createElement("button");
    button.type = "button";
    button.className = `quiet ${BUTTON_CLASS}`;
    button.textContent = "Copy";
    button.setAttribute("aria-label", "Copy code");
    block.append(button);
  }
}

/** Copies the block of a click on one of its copy buttons; answers whether the click was one. */
export function copyCodeOnClick(target: EventTarget | null): boolean {
  const button = target instanceof Element ? target.closest(CODE_COPY_BUTTONS) : null;
  const block = button?.parentElement;
  if (!button || !block) return false;
  const code = block.querySelector("code");
  const text = code
    ? (code.textContent ?? "")
    : [...block.childNodes]
        .filter((node) => node !== button)
        .map((node) => node.textContent)
        .join("");
  copyText(text, button as HTMLElement).catch((failure: unknown) => patchState({ error: errorText(failure) }));
  return true;
}
