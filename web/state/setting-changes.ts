// Model, reasoning effort and mode changes, applied one at a time in call order.

import { methods } from "@agentclientprotocol/sdk";
import { controller } from "./controller-state";
import { EngineTimeoutError, type EngineConnection } from "./engine-connection";
import {
  DEFAULT_EFFORT_CONFIG_ID,
  parseSessionSettings,
  withCurrentChoice,
  type SessionSettings,
  type SettingKind,
} from "./session-settings";
import { appStore, errorText, patchState } from "./stores";

export const NOT_APPLIED_TEXT = "The engine did not apply the setting. Refresh and try again.";

function requestChange(connection: EngineConnection, sessionId: string, settings: SessionSettings, kind: SettingKind, value: string) {
  const { agent } = connection;
  // A model or mode that the agent gave as a config option is set the same way.
  const configId = kind === "effort" ? undefined : settings[kind]?.configId;
  if (configId !== undefined) return agent.request(methods.agent.session.setConfigOption, { sessionId, configId, value });
  switch (kind) {
    case "model":
      // Not among the library's typed methods.
      return agent.request<unknown>("session/set_model", { sessionId, modelId: value });
    case "effort":
      return agent.request(methods.agent.session.setConfigOption, {
        sessionId,
        configId: settings.effort?.configId ?? DEFAULT_EFFORT_CONFIG_ID,
        value,
      });
    case "mode":
      return agent.request(methods.agent.session.setMode, { sessionId, modeId: value });
  }
}

async function changeSetting(kind: SettingKind, value: string): Promise<void> {
  // A change asked for while a conversation is created or opened is for the one that opens.
  while (controller.conversationChange) await controller.conversationChange;
  // Tested when its turn comes, not at the call.
  const connection = controller.current;
  const state = appStore.get();
  if (!connection || !state.sessionId || state.busy || state.status !== "ready") return;
  patchState({ changing: true, error: null });
  try {
    const result: unknown = await connection.control(requestChange(connection, state.sessionId, state.settings, kind, value));
    if (result == null) throw new Error(NOT_APPLIED_TEXT);
    if (controller.current === connection) {
      // What the answer carries replaces the old part whole; the rest only moves to the choice.
      patchState({ settings: { ...withCurrentChoice(state.settings, kind, value), ...parseSessionSettings(result) } });
    }
  } catch (failure) {
    patchState({
      error: `Could not change ${kind}: ${errorText(failure)}`,
      ...(failure instanceof EngineTimeoutError ? { status: "error" as const } : {}),
    });
  } finally {
    patchState({ changing: false });
  }
}

/** Queues a change (for the effort, `value` is the option's value); settles when it is done. */
export function applySetting(kind: SettingKind, value: string): Promise<void> {
  controller.settingsQueue = controller.settingsQueue.then(() => changeSetting(kind, value));
  return controller.settingsQueue;
}
