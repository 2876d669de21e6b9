// The conversations started in this client, per workspace, for agents that keep no list of
// their own. Kept in the page's storage; a record that cannot be read counts as empty.

import { shorten } from "./agent-profile";
import { isPlainObject, nonBlankString } from "./session-settings";
import type { SessionSummary } from "./stores";

export const CANNOT_REOPEN_ENTRY_TEXT = "This agent cannot reopen it.";

const LOCAL_CONVERSATIONS_KEY = "corvane.localConversations";

// Bounds, so that a long-lived profile or a hostile agent cannot grow the record without end.
const PER_WORKSPACE = 100;
const WORKSPACES = 20;
const TITLE_LIMIT = 200;

interface StoredConversation {
  sessionId: string;
  title?: string;
  updatedAt: string;
}

type Record_ = { [cwd: string]: StoredConversation[] };

function isStored(item: unknown): item is StoredConversation {
  return isPlainObject(item) && typeof item.sessionId === "string" && typeof item.updatedAt === "string";
}

function read(): Map<string, StoredConversation[]> {
  const workspaces = new Map<string, StoredConversation[]>();
  try {
    const record: unknown = JSON.parse(localStorage.getItem(LOCAL_CONVERSATIONS_KEY) ?? "{}");
    if (!isPlainObject(record)) return workspaces;
    for (const [cwd, list] of Object.entries(record)) {
      if (Array.isArray(list)) workspaces.set(cwd, list.filter(isStored).slice(0, PER_WORKSPACE));
    }
  } catch {
    // Unreadable text or no storage in this page: nothing remembered.
  }
  return workspaces;
}

function write(workspaces: Map<string, StoredConversation[]>): void {
  // The workspace changed last is the last entry; the oldest ones go first.
  const kept: Record_ = Object.fromEntries([...workspaces].slice(-WORKSPACES));
  try {
    localStorage.setItem(LOCAL_CONVERSATIONS_KEY, JSON.stringify(kept));
  } catch {
    // A full or missing storage loses the list, never the conversation.
  }
}

function change(cwd: string, edit: (list: StoredConversation[]) => StoredConversation[]): void {
  const workspaces = read();
  const list = edit(workspaces.get(cwd) ?? []).slice(0, PER_WORKSPACE);
  workspaces.delete(cwd);
  workspaces.set(cwd, list);
  write(workspaces);
}

/** A conversation just started in `cwd` comes first. */
export function rememberConversation(cwd: string, sessionId: string, now = new Date()): void {
  change(cwd, (list) => [{ sessionId, updatedAt: now.toISOString() }, ...list.filter((item) => item.sessionId !== sessionId)]);
}

/** The agent named a remembered conversation; other ids are not added. */
export function renameConversation(cwd: string, sessionId: string, title: string): void {
  const known = read()
    .get(cwd)
    ?.some((item) => item.sessionId === sessionId);
  if (!known) return;
  const shown = nonBlankString(title) === undefined ? undefined : shorten(title, TITLE_LIMIT);
  change(cwd, (list) => list.map((item) => (item.sessionId === sessionId ? { ...item, title: shown } : item)));
}

/** The remembered conversations of `cwd`, newest first, as the conversation list shows them. */
export function localConversations(cwd: string, canReopen: boolean): SessionSummary[] {
  return (read().get(cwd) ?? []).map((item) => ({
    sessionId: item.sessionId,
    title: typeof item.title === "string" ? item.title : null,
    updatedAt: item.updatedAt,
    ...(canReopen ? {} : { cannotReopen: true }),
  }));
}
