// The chat frame's pure rules: workspace names, connection texts, the conversation filter, and
// how the engine's names and titles are shown.

import type { ConnectionStatus, SessionSummary } from "../state";

export const NO_PROJECT_TEXT = "Choose a project";
const UNTITLED_TEXT = "Untitled chat";

/** The last non-empty segment; both "/" and "\" separate, so a trailing separator is ignored. */
export function workspaceName(path: string | null | undefined): string {
  return (path ?? "").split(/[\\/]/).filter(Boolean).at(-1) ?? "";
}

export const connectionTexts: Record<ConnectionStatus, string> = {
  ready: "Connected",
  connecting: "Connecting to Corvane…",
  error: "Connection needs attention",
  idle: "Choose a project to begin",
};

// Marks and embeddings that reorder the text around them: "invoice\u202Efdp.exe" would read
// as an executable with another name.
const BIDI_CONTROLS = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

/** TEXT with every bidirectional control shown as a visible escape, such as "[U+202E]". */
export function visibleControls(text: string): string {
  return text.replace(BIDI_CONTROLS, (control) => `[U+${control.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0")}]`);
}

function titleOf(session: SessionSummary): string {
  return typeof session.title === "string" ? session.title : "";
}

// The lower-cased titles of a conversation list, made once per list: a key typed into the
// search then costs one pass of comparisons, however long the list.
const lowerTitles = new WeakMap<readonly SessionSummary[], string[]>();

/** Conversations whose title holds the search text, ignoring case; untitled ones only for an empty search. */
export function matchingSessions(sessions: readonly SessionSummary[], search: string): readonly SessionSummary[] {
  if (search === "") return sessions;
  let titles = lowerTitles.get(sessions);
  if (!titles) {
    titles = sessions.map((session) => titleOf(session).toLowerCase());
    lowerTitles.set(sessions, titles);
  }
  const wanted = search.toLowerCase();
  return sessions.filter((_, index) => titles[index].includes(wanted));
}

export function sessionTitle(session: SessionSummary): string {
  return visibleControls(titleOf(session)) || UNTITLED_TEXT;
}

// One formatter for every date: making one per call (as toLocaleDateString does) costs more
// than the rest of a conversation list's render.
let sharedDateFormat: Intl.DateTimeFormat | undefined;
const dateFormat = () => (sharedDateFormat ??= new Intl.DateTimeFormat());

/** The date alone, in the user's locale; empty when absent or not a date. */
export function sessionDate(updatedAt: unknown): string {
  if (typeof updatedAt !== "string" && typeof updatedAt !== "number") return "";
  const date = new Date(updatedAt);
  return Number.isNaN(date.getTime()) ? "" : dateFormat().format(date);
}
