// The model and effort picker's pure rules: button text, search, keyboard steps and the
// menu's horizontal shift.

import type { ChoiceOption } from "../state";

export const MODEL_LABEL = "Model";
export const NO_MATCH_TEXT = "No choices match your search.";

/** "openai:gpt-5" → "gpt-5", "custom:local:qwen" → "qwen"; an id without a colon stays whole. */
export function withoutProvider(id: string): string {
  return id.replace(/^(?:custom:[^:]+|[^:]+):/, "");
}

/** Options in their order whose id, label and detail together hold every search term. */
export function filterOptions(options: readonly ChoiceOption[], search: string): ChoiceOption[] {
  const terms = search.toLowerCase().split(/\s+/).filter(Boolean);
  if (terms.length === 0) return [...options];
  return options.filter((option) => {
    const haystack = `${option.id} ${option.label} ${option.detail ?? ""} ${option.group ?? ""}`.toLowerCase();
    return terms.every((term) => haystack.includes(term));
  });
}

const STEPS: Record<string, number> = { ArrowDown: 1, ArrowUp: -1, PageDown: 7, PageUp: -7 };

/** The highlight after a navigation key, kept inside the list; undefined for other keys. */
export function steppedHighlight(key: string, highlight: number, count: number): number | undefined {
  const step = STEPS[key];
  if (step === undefined) return undefined;
  return Math.max(0, Math.min(count - 1, highlight + step));
}

/**
 * How far to shift the menu so it ends 12 px before the window's right edge without starting
 * less than 12 px from its left edge; the left margin wins when both cannot hold.
 */
export function menuOffset(pickerLeft: number, menuWidth: number, windowWidth: number): number {
  return Math.max(12 - pickerLeft, Math.min(0, windowWidth - 12 - pickerLeft - menuWidth));
}

export interface PickerTexts {
  /** The button's accessible name: what it chooses, then the shown choice, so the name holds the visible text. */
  buttonLabel: (current: ChoiceOption | undefined) => string;
  placeholder: string;
  searchLabel: string;
  listLabel: string;
  buttonText: (current: ChoiceOption | undefined) => string;
  secondLine: (option: ChoiceOption) => string;
}

/** An option's group and description, as its second line. */
function described(option: ChoiceOption): string {
  return [option.group, option.detail].filter(Boolean).join(" · ");
}

/** The texts of a picker; a `named` choice (an agent's config option) shows its options by name alone. */
export function pickerTexts(label: string, named = false): PickerTexts {
  const buttonLabel = (shown: string) => (shown === label ? label : `${label}: ${shown}`);
  if (label === MODEL_LABEL) {
    const buttonText = (current: ChoiceOption | undefined) =>
      current ? (named ? current.label : withoutProvider(current.id)) : MODEL_LABEL;
    return {
      buttonLabel: (current) => buttonLabel(buttonText(current)),
      placeholder: "Search models or providers…",
      searchLabel: "Search models",
      listLabel: "Models",
      buttonText,
      secondLine: (option) => (named ? described(option) : option.id),
    };
  }
  const lower = label.toLowerCase();
  const buttonText = (current: ChoiceOption | undefined) => (current ? current.label : label);
  return {
    buttonLabel: (current) => buttonLabel(buttonText(current)),
    placeholder: `Search ${lower}…`,
    searchLabel: `Search ${lower}`,
    listLabel: label,
    buttonText,
    secondLine: described,
  };
}
