// What the agent sends about a transcript entry beyond its text, kept beside `messages` so the
// messages stay plain: a tool call's kind, content, locations and input; the images, links and
// resources that arrived between a message's text chunks; and how a turn ended. An entry is
// replaced whenever its extras change, so a view reads them along with the message itself.

import type { ContentBlock, StopReason, ToolCallContent, ToolCallLocation, ToolKind } from "@agentclientprotocol/sdk";
import type { ChatMessage } from "./stores";

export interface ToolCallDetail {
  kind?: ToolKind;
  content?: ToolCallContent[];
  locations?: ToolCallLocation[];
  rawInput?: unknown;
  /** The message text these details were stored with; any other text is not theirs. */
  text: string;
}

/** A block that is not text, shown at character `at` of its message's text. */
export interface MessageInsert {
  at: number;
  block: Exclude<ContentBlock, { type: "text" }>;
}

/** The stop reasons a turn ends with a line of its own for ("cancelled" has its own mark). */
export type NotedStopReason = Extract<StopReason, "refusal" | "max_tokens" | "max_turn_requests">;

interface Extras {
  tools: Map<string, ToolCallDetail>;
  inserts: Map<string, MessageInsert[]>;
  turnEnds: Map<string, NotedStopReason>;
}

// A few recent conversations: one whose opening fails gives the one before back, extras and all.
const KEPT_CONVERSATIONS = 3;
const conversations = new Map<string, Extras>();

function extrasFor(sessionId: string): Extras {
  let extras = conversations.get(sessionId);
  if (extras) {
    conversations.delete(sessionId);
  } else {
    extras = { tools: new Map(), inserts: new Map(), turnEnds: new Map() };
    while (conversations.size >= KEPT_CONVERSATIONS) conversations.delete(conversations.keys().next().value!);
  }
  conversations.set(sessionId, extras);
  return extras;
}

/** The newest conversation's entry first: ids of tool calls may recur in another conversation. */
function lookUp<T>(pick: (extras: Extras) => T | undefined): T | undefined {
  for (const extras of [...conversations.values()].reverse()) {
    const found = pick(extras);
    if (found !== undefined) return found;
  }
  return undefined;
}

export function storeToolDetail(sessionId: string, messageId: string, detail: ToolCallDetail): void {
  extrasFor(sessionId).tools.set(messageId, detail);
}

export function addInsert(sessionId: string, messageId: string, insert: MessageInsert): void {
  const { inserts } = extrasFor(sessionId);
  inserts.set(messageId, [...(inserts.get(messageId) ?? []), insert]);
}

export function noteTurnEnd(sessionId: string, messageId: string, reason: NotedStopReason): void {
  extrasFor(sessionId).turnEnds.set(messageId, reason);
}

/** A tool call's details, when they belong to the message's current text. */
export function toolDetailOf(message: ChatMessage): ToolCallDetail | undefined {
  return lookUp((extras) => {
    const detail = extras.tools.get(message.id);
    return detail?.text === message.text ? detail : undefined;
  });
}

/** The blocks shown between a message's text, in arrival order. */
export function insertsOf(message: ChatMessage): readonly MessageInsert[] {
  return lookUp((extras) => extras.inserts.get(message.id)) ?? [];
}

export function turnEndOf(message: ChatMessage): NotedStopReason | undefined {
  return lookUp((extras) => extras.turnEnds.get(message.id));
}

export function resetMessageExtras(): void {
  conversations.clear();
}
