// Builds the open conversation's transcript and title from the engine's `session/update`s.

import type { SessionUpdate } from "@agentclientprotocol/sdk";
import { controller, nextLocalId } from "./controller-state";
import { renameConversation } from "./local-conversations";
import { addInsert, storeToolDetail, toolDetailOf, type MessageInsert, type ToolCallDetail } from "./message-extras";
import { patchUsage, patchSessionExtras } from "./session-extras";
import { withConfigOptions, withCurrentChoice } from "./session-settings";
import { appStore, patchState, type ChatMessage } from "./stores";

const CHUNK_ROLES = {
  agent_message_chunk: "assistant",
  agent_thought_chunk: "thought",
  user_message_chunk: "user",
} as const;

type ToolCallUpdate = Extract<SessionUpdate, { sessionUpdate: "tool_call" | "tool_call_update" }>;

/** Consecutive chunks of one role grow one message; anything else starts a new one. */
function appendChunk(messages: ChatMessage[], role: ChatMessage["role"], text: string): void {
  const last = messages.at(-1);
  if (last && last.role === role && last.status === "streaming") {
    messages[messages.length - 1] = { ...last, text: last.text + text };
  } else {
    messages.push({ id: String(nextLocalId()), role, text, status: "streaming" });
  }
}

/** An image, link, resource or audio block goes in its message at the end of the text so far. */
function appendBlock(sessionId: string, messages: ChatMessage[], role: ChatMessage["role"], block: MessageInsert["block"]): void {
  appendChunk(messages, role, "");
  // A new object, so the entry shows the block.
  const target = { ...messages[messages.length - 1] };
  messages[messages.length - 1] = target;
  addInsert(sessionId, target.id, { at: target.text.length, block });
}

/** The tool call of a card whose id had to differ from "tool:" and the call's id. */
const renamedCards = new Map<string, string>();

function toolCallOf(message: ChatMessage): string | undefined {
  if (message.role !== "tool") return undefined;
  return renamedCards.get(message.id) ?? (message.id.startsWith("tool:") ? message.id.slice(5) : undefined);
}

/**
 * The card of `toolCallId` in the current turn (after the last user message): an agent may use
 * the same id again in a later turn, and that is a new call with a card of its own.
 */
function findToolCard(messages: ChatMessage[], toolCallId: string): number {
  for (let index = messages.length - 1; index >= 0; index--) {
    const message = messages[index];
    if (message.role === "user") return -1;
    if (toolCallOf(message) === toolCallId) return index;
  }
  return -1;
}

/**
 * The ids in each message list, counted up to `counted`. The updates change a list in place
 * only by adding at its end or by replacing an entry with one of the same id, so the entries
 * already counted keep their ids. Looking each new card's id up in the whole list instead cost
 * a replay of 2,000 tool calls in 32,000 messages a second.
 */
const listIds = new WeakMap<ChatMessage[], { counted: number; ids: Set<string> }>();

function hasMessageId(messages: ChatMessage[], id: string): boolean {
  let known = listIds.get(messages);
  if (!known) {
    known = { counted: 0, ids: new Set() };
    listIds.set(messages, known);
  }
  for (; known.counted < messages.length; known.counted++) known.ids.add(messages[known.counted].id);
  return known.ids.has(id);
}

/** "tool:" and the call's id, unless an earlier turn's card has it already. */
function newToolCardId(messages: ChatMessage[], toolCallId: string): string {
  const base = `tool:${toolCallId}`;
  let id = base;
  while (hasMessageId(messages, id)) id = `${base}#${nextLocalId()}`;
  if (id !== base) renamedCards.set(id, toolCallId);
  return id;
}

function upsertToolCall(sessionId: string, messages: ChatMessage[], update: ToolCallUpdate): void {
  // An update is mostly for a recent call.
  const index = findToolCard(messages, update.toolCallId);
  const id = index >= 0 ? messages[index].id : newToolCardId(messages, update.toolCallId);
  const old = index >= 0 ? messages[index] : undefined;
  const message: ChatMessage = {
    id,
    role: "tool",
    title: update.title ?? old?.title ?? "Tool",
    text: update.content != null ? JSON.stringify(update.content, null, 2) : (old?.text ?? ""),
  };
  const status = update.status ?? old?.status;
  if (status != null) message.status = status;
  if (index >= 0) messages[index] = message;
  else messages.push(message);
  storeToolDetail(sessionId, id, mergedDetail(old && toolDetailOf(old), update, message.text));
}

/** What the update sends replaces the old details field by field. */
function mergedDetail(old: ToolCallDetail | undefined, update: ToolCallUpdate, text: string): ToolCallDetail {
  const detail: ToolCallDetail = { ...old, text };
  if (update.kind != null) detail.kind = update.kind;
  if (update.content != null) detail.content = update.content;
  if (update.locations != null) detail.locations = update.locations;
  if (update.rawInput !== undefined) detail.rawInput = update.rawInput;
  return detail;
}

/** Applies an update to `messages` in place; false when it does not concern the transcript. */
function applyToMessages(sessionId: string, messages: ChatMessage[], update: SessionUpdate): boolean {
  switch (update.sessionUpdate) {
    case "agent_message_chunk":
    case "agent_thought_chunk":
    case "user_message_chunk": {
      const role = CHUNK_ROLES[update.sessionUpdate];
      if (update.content.type === "text") appendChunk(messages, role, update.content.text);
      // A thought shows as text alone.
      else if (role === "thought") return false;
      else appendBlock(sessionId, messages, role, update.content);
      return true;
    }
    case "tool_call":
    case "tool_call_update":
      upsertToolCall(sessionId, messages, update);
      return true;
    default:
      return false;
  }
}

/** Every message that may still grow is closed. */
export function completeStreaming(messages: ChatMessage[]): ChatMessage[] {
  return messages.map((message) => (message.status === "streaming" ? { ...message, status: "complete" } : message));
}

/** The transcript of a conversation being replayed, built off the store. */
let replay: { sessionId: string; messages: ChatMessage[] } | undefined;

/**
 * The store's transcript while no frame has shown it yet: live updates grow it in place, so a
 * fast stream costs one copy of the transcript (and one store change) per frame instead of one
 * per update. Anything else that changes the transcript stores a new list, which ends this one;
 * whoever reads the store meanwhile reads every update applied so far.
 */
let growing: ChatMessage[] | undefined;
let sealRequested = false;

// Outside a page (the session core's tests run in Node) a frame is a short timer.
const nextFrame: (run: () => void) => void =
  typeof requestAnimationFrame === "function" ? (run) => requestAnimationFrame(run) : (run) => setTimeout(run, 16);

/** Once a frame may have rendered the list, later updates go to a copy: a shown list never changes. */
function sealAtNextFrame(): void {
  if (sealRequested) return;
  sealRequested = true;
  nextFrame(() => {
    sealRequested = false;
    growing = undefined;
  });
}

function applyLive(sessionId: string, messages: ChatMessage[], update: SessionUpdate): void {
  if (growing === messages) {
    applyToMessages(sessionId, growing, update);
    return;
  }
  const copy = messages.slice();
  if (!applyToMessages(sessionId, copy, update)) return;
  // Requested before the store change wakes the views, so it runs before their render.
  sealAtNextFrame();
  growing = copy;
  patchState({ messages: copy });
}

export function applySessionUpdate(sessionId: string, update: SessionUpdate): void {
  const state = appStore.get();
  if (sessionId !== state.sessionId) return;
  if (update.sessionUpdate === "session_info_update") {
    if (typeof update.title === "string") {
      patchState({ title: update.title });
      const connection = controller.current;
      if (connection && !state.agent.canList) renameConversation(connection.info.cwd, sessionId, update.title);
    }
    return;
  }
  if (applyBeside(sessionId, update)) return;
  if (replay?.sessionId === sessionId) {
    applyToMessages(sessionId, replay.messages, update);
    return;
  }
  applyLive(sessionId, state.messages, update);
}

/** The updates about the conversation as a whole; false for the others. Compaction is not shown. */
function applyBeside(sessionId: string, update: SessionUpdate): boolean {
  const { settings } = appStore.get();
  switch (update.sessionUpdate) {
    case "plan":
      patchSessionExtras(sessionId, { plan: update.entries });
      return true;
    case "available_commands_update":
      patchSessionExtras(sessionId, { commands: update.availableCommands });
      return true;
    case "usage_update": {
      const cost = update.cost ? { amount: update.cost.amount, currency: update.cost.currency } : undefined;
      patchUsage(sessionId, { used: update.used, size: update.size, cost });
      return true;
    }
    case "current_mode_update":
      patchState({ settings: withCurrentChoice(settings, "mode", update.currentModeId) });
      return true;
    case "config_option_update":
      patchState({ settings: withConfigOptions(settings, update.configOptions) });
      return true;
    case "agent_message_chunk":
    case "agent_thought_chunk":
    case "user_message_chunk":
    case "tool_call":
    case "tool_call_update":
      return false;
    default:
      return true;
  }
}

/**
 * Runs `load`, the request during which the engine replays the conversation `sessionId`, with
 * the replayed updates applied to a plain list and stored once, when it succeeds: thousands
 * of updates then cost one store change instead of one copy of the whole transcript each.
 * Nothing else changes the transcript meanwhile (a conversation being opened refuses prompts).
 * A failed load leaves the store's transcript as it was.
 */
export async function gatherReplay<T>(sessionId: string, load: () => Promise<T>): Promise<T> {
  const gathering = { sessionId, messages: appStore.get().messages.slice() };
  replay = gathering;
  try {
    const result = await load();
    if (replay === gathering && appStore.get().sessionId === sessionId) patchState({ messages: gathering.messages });
    return result;
  } finally {
    if (replay === gathering) replay = undefined;
  }
}
