// Prompt turns of the open conversation.

import { methods } from "@agentclientprotocol/sdk";
import { controller, nextLocalId } from "./controller-state";
import { listSessions } from "./conversations";
import { CANCEL_TIMEOUT_MS, EngineTimeoutError } from "./engine-connection";
import { cancelAllApprovals } from "./permissions";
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
  try {
    const answer: unknown = await connection.call(
      connection.agent.request(methods.agent.session.prompt, { sessionId, prompt: [{ type: "text", text }] }),
    );
    if ((answer as { stopReason?: unknown } | null)?.stopReason === "cancelled") ending = "stopped";
  } catch (failure) {
    ending = "failed";
    if (controller.current === connection) patchState({ error: errorText(failure) });
  } finally {
    cancelAllApprovals();
    if (controller.current === connection) {
      const messages = completeStreaming(appStore.get().messages);
      patchState({ busy: false, messages: ending ? markEnding(messages, ending) : messages });
      listSessions().catch((failure: unknown) => appendLog(errorText(failure)));
    }
  }
}

/** A turn the user stopped, or one that failed, ends with a mark on its last message. */
function markEnding(messages: ChatMessage[], ending: "stopped" | "failed"): ChatMessage[] {
  if (messages.length === 0) return messages;
  return [...messages.slice(0, -1), { ...messages[messages.length - 1], [ending]: true }];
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
