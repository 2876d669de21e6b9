// Model, reasoning effort and mode changes, applied one at a time in call order.

import { methods } from "@agentclientprotocol/sdk";
import { controller } from "./controller-state";
import { EngineTimeoutError, type EngineConnection } from "./engine-connection";
import {
  DEFAULT_EFFORT_CONFIG_ID,
  parseSessionSettings,
  withCurrentChoice,
  withMoreChoice,
  type SessionSettings,
  type SettingKind,
} from "./session-settings";
import { appStore, errorText, patchState } from "./stores";

const NOT_APPLIED_TEXT = "The engine did not apply the setting. Refresh and try again.";

function requestChange(
  connection: EngineConnection,
  sessionId: string,
  settings: SessionSettings,
  kind: SettingKind,
  value: string,
) {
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

/** What a change asks of the agent, the word its failure names, and the settings it shows once done. */
interface Change {
  word: string;
  request: (connection: EngineConnection, sessionId: string, settings: SessionSettings) => Promise<unknown>;
  chosen: (settings: SessionSettings) => SessionSettings;
}

async function changeSetting({ word, request, chosen }: Change): Promise<void> {
  // A change asked for while a conversation is created or opened is for the one that opens.
  while (controller.conversationChange) await controller.conversationChange;
  // Tested when its turn comes, not at the call.
  const connection = controller.current;
  const state = appStore.get();
  if (!connection || !state.sessionId || state.busy || state.status !== "ready") return;
  patchState({ changing: true, error: null });
  try {
    const result: unknown = await connection.control(request(connection, state.sessionId, state.settings));
    if (result == null) throw new Error(NOT_APPLIED_TEXT);
    if (controller.current === connection) {
      // What the answer carries replaces the old part whole; the rest only moves to the choice.
      patchState({ settings: { ...chosen(state.settings), ...parseSessionSettings(result) } });
    }
  } catch (failure) {
    patchState({
      error: `Could not change ${word}: ${errorText(failure)}`,
      ...(failure instanceof EngineTimeoutError ? { status: "error" as const } : {}),
    });
  } finally {
    patchState({ changing: false });
  }
}

/** Queues a change (for the effort, `value` is the option's value); settles when it is done. */
export function applySetting(kind: SettingKind, value: string): Promise<void> {
  return queueChange({
    word: kind,
    request: (connection, sessionId, settings) => requestChange(connection, sessionId, settings, kind, value),
    chosen: (settings) => withCurrentChoice(settings, kind, value),
  });
}

function queueChange(change: Change): Promise<void> {
  controller.settingsQueue = controller.settingsQueue.then(() => changeSetting(change));
  return controller.settingsQueue;
}

/** Queues a change of one of the agent's other config options (a select's value or a switch). */
export function applyConfigOption(configId: string, value: string | boolean): Promise<void> {
  return queueChange({
    word: configNameOf(appStore.get().settings, configId),
    request: ({ agent }, sessionId) =>
      agent.request(
        methods.agent.session.setConfigOption,
        typeof value === "boolean" ? { sessionId, configId, type: "boolean", value } : { sessionId, configId, value },
      ),
    chosen: (settings) => withMoreChoice(settings, configId, value),
  });
}

function configNameOf(settings: SessionSettings, configId: string): string {
  return settings.more?.find((option) => option.configId === configId)?.name ?? configId;
}
