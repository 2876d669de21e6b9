// The light, dark or system appearance: read from storage once per page load and applied to
// the document element before the first render, so a light page never starts dark.

import { atom } from "nanostores";
import type { IconName } from "../chat/icons";

export type Appearance = "light" | "dark" | "system";

export const APPEARANCE_KEY = "corvane.desktop.appearance";

export const appearanceChoices: ReadonlyArray<{ value: Appearance; icon: IconName; label: string }> = [
  { value: "light", icon: "sun", label: "Light" },
  { value: "dark", icon: "moon", label: "Dark" },
  { value: "system", icon: "monitor", label: "System" },
];

function readSaved(): string | null {
  try {
    return globalThis.localStorage?.getItem(APPEARANCE_KEY) ?? null;
  } catch {
    // Storage switched off: the page simply follows the system.
    return null;
  }
}

/** Only an exact "light" or "dark" is kept; anything else (absent, misspelt) follows the system. */
export function initialAppearanceOf(saved: string | null | undefined): Appearance {
  return saved === "light" || saved === "dark" ? saved : "system";
}

export const savedAppearance = readSaved();
export const initialAppearance = initialAppearanceOf(savedAppearance);
export const appearanceStore = atom<Appearance>(initialAppearance);

/** Sets the document attribute to the current appearance; the entry module calls it before rendering. */
export function applyInitialTheme(): void {
  document.documentElement.setAttribute("data-theme", appearanceStore.get());
}

/** The picker's only road: store, attribute and storage always change together. */
export function chooseAppearance(value: Appearance): void {
  appearanceStore.set(value);
  document.documentElement.setAttribute("data-theme", value);
  try {
    localStorage.setItem(APPEARANCE_KEY, value);
  } catch {
    // Not stored, but the choice holds until the page reloads.
  }
}
