// Builds the open conversation's transcript and title from the engine's `session/update`s.

import type { SessionUpdate } from "@agentclientprotocol/sdk";
import { nextLocalId } from "./controller-state";
import { appStore, patchState, type ChatMessage } from "./stores";

const CHUNK_ROLES = {
  agent_message_chunk: "assistant",
  agent_thought_chunk: "thought",
  user_message_chunk: "user",
} as const;

type ToolCallUpdate = Extract<SessionUpdate, { sessionUpdate: "tool_call" | "tool_call_update" }>;

/** Consecutive chunks of one role grow one message; anything else starts a new one. */
function appendChunk(messages: ChatMessage[], role: ChatMessage["role"], text: string): ChatMessage[] {
  const last = messages.at(-1);
  if (last && last.role === role && last.status === "streaming") {
    return [...messages.slice(0, -1), { ...last, text: last.text + text }];
  }
  return [...messages, { id: String(nextLocalId()), role, text, status: "streaming" }];
}

function upsertToolCall(messages: ChatMessage[], update: ToolCallUpdate): ChatMessage[] {
  const id = `tool:${update.toolCallId}`;
  const index = messages.findIndex((message) => message.id === id);
  const old = index >= 0 ? messages[index] : undefined;
  const message: ChatMessage = {
    id,
    role: "tool",
    title: update.title ?? old?.title ?? "Tool",
    text: update.content != null ? JSON.stringify(update.content, null, 2) : (old?.text ?? ""),
  };
  const status = update.status ?? old?.status;
  if (status != null) message.status = status;
  return index >= 0 ? messages.with(index, message) : [...messages, message];
}

/** Every message that may still grow is closed. */
export function completeStreaming(messages: ChatMessage[]): ChatMessage[] {
  return messages.map((message) => (message.status === "streaming" ? { ...message, status: "complete" } : message));
}

export function applySessionUpdate(sessionId: string, update: SessionUpdate): void {
  const state = appStore.get();
  if (sessionId !== state.sessionId) return;
  switch (update.sessionUpdate) {
    case "agent_message_chunk":
    case "agent_thought_chunk":
    case "user_message_chunk":
      if (update.content.type === "text") {
        patchState({ messages: appendChunk(state.messages, CHUNK_ROLES[update.sessionUpdate], update.content.text) });
      }
      break;
    case "tool_call":
    case "tool_call_update":
      patchState({ messages: upsertToolCall(state.messages, update) });
      break;
    case "session_info_update":
      if (typeof update.title === "string") patchState({ title: update.title });
      break;
    // Plans, commands, modes, options, usage and compaction are not shown.
  }
}
