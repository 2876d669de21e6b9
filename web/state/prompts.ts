// Prompt turns of the open conversation.

import { methods } from "@agentclientprotocol/sdk";
import { controller, nextLocalId } from "./controller-state";
import { listSessions } from "./conversations";
import { CANCEL_TIMEOUT_MS, EngineTimeoutError } from "./engine-connection";
import { noteTurnEnd, type NotedStopReason } from "./message-extras";
import { cancelAllApprovals } from "./permissions";
import { patchUsage } from "./session-extras";
import { appendLog, appStore, errorText, patchState, type ChatMessage } from "./stores";
import { completeStreaming } from "./transcript";

/** Sends the text as typed, after the setting changes asked for before it; ends with the turn. */
export async function sendPrompt(text: string): Promise<void> {
  await controller.settingsQueue;
  const connection = controller.current;
  const state = appStore.get();
  const { sessionId } = state;
  if (!/\S/.test(text) || !connection || !sessionId || state.busy || state.changing || state.status !== "ready") return;

  patchState({
    busy: true,
    error: null,
    messages: [...completeStreaming(state.messages), { id: String(nextLocalId()), role: "user", text }],
  });
  let ending: "stopped" | "failed" | null = null;
  let noted: NotedStopReason | undefined;
  try {
    const answer: unknown = await connection.call(
      connection.agent.request(methods.agent.session.prompt, { sessionId, prompt: [{ type: "text", text }] }),
    );
    const reason = (answer as { stopReason?: unknown } | null)?.stopReason;
    if (reason === "cancelled") ending = "stopped";
    if (typeof reason === "string" && NOTED_STOP_REASONS.has(reason)) noted = reason as NotedStopReason;
    const tokens = turnTokens(answer);
    if (tokens !== undefined) patchUsage(sessionId, { turnTokens: tokens });
  } catch (failure) {
    ending = "failed";
    if (controller.current === connection) patchState({ error: errorText(failure) });
  } finally {
    cancelAllApprovals();
    if (controller.current === connection) {
      let messages = completeStreaming(appStore.get().messages);
      if (ending) messages = markEnding(messages, ending);
      else if (noted) messages = noteEnd(sessionId, messages, noted);
      patchState({ busy: false, messages });
      listSessions().catch((failure: unknown) => appendLog(errorText(failure)));
    }
  }
}

/** A turn the user stopped, or one that failed, ends with a mark on its last message. */
function markEnding(messages: ChatMessage[], ending: "stopped" | "failed"): ChatMessage[] {
  if (messages.length === 0) return messages;
  return [...messages.slice(0, -1), { ...messages[messages.length - 1], [ending]: true }];
}

const NOTED_STOP_REASONS = new Set<string>(["refusal", "max_tokens", "max_turn_requests"]);

/** A turn that ended for a reason of the agent's own ends with a line saying so, after its last message. */
function noteEnd(sessionId: string, messages: ChatMessage[], reason: NotedStopReason): ChatMessage[] {
  if (messages.length === 0) return messages;
  const last = { ...messages[messages.length - 1] };
  noteTurnEnd(sessionId, last.id, reason);
  return [...messages.slice(0, -1), last];
}

/** The tokens of the turn, when the prompt's answer tells them. */
function turnTokens(answer: unknown): number | undefined {
  const usage = (answer as { usage?: { totalTokens?: unknown } } | null)?.usage;
  const total = usage?.totalTokens;
  return typeof total === "number" && Number.isFinite(total) && total >= 0 ? total : undefined;
}

/** Asks the engine to stop the turn; the turn itself ends with the prompt's answer. */
export async function cancelPrompt(): Promise<void> {
  cancelAllApprovals();
  const connection = controller.current;
  const { sessionId } = appStore.get();
  if (!connection || !sessionId) return;
  try {
    // Queued now, ahead of the cancelled permission answers, so the engine reads it first.
    await connection.control(connection.agent.notify(methods.agent.session.cancel, { sessionId }), CANCEL_TIMEOUT_MS);
  } catch (failure) {
    patchState({
      error: errorText(failure),
      ...(failure instanceof EngineTimeoutError ? { status: "error" as const, busy: false } : {}),
    });
  }
}
