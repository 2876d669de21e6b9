// Start-up, connecting to the engine and leaving it, the account gate, and saving preferences.

import { isAuthRequired, isMethodNotFound } from "./agent-failures";
import { isCorvaneAgent, loadAgentChoice } from "./agent-choice";
import { clearSignIn, offerSignIn } from "./agent-sign-in";
import { controller } from "./controller-state";
import { createSession, listSessions, replaySession } from "./conversations";
import { discoverEngines } from "./discovery";
import { EngineConnection, type EngineHandlers } from "./engine-connection";
import { invoke } from "./host";
import type { Preferences } from "./host-records";
import { takeReloadText } from "./page-reload";
import { keepRecordForReload, restorePendingRestart } from "./pending-restart";
import { cancelAllApprovals, requestPermission } from "./permissions";
import { appendLog, appStore, errorText, NEW_CHAT_TITLE, patchState, type AppState } from "./stores";
import { applySessionUpdate } from "./transcript";

const NO_WORKSPACE_TEXT = "Choose a project folder to get started.";
const WAIT_TEXT = "Wait for the current operation to finish.";
const NOT_REOPENED_TEXT = "This agent cannot reopen your last conversation, so a new one was started.";
export const RELOAD_FAILED_TEXT = "Your last conversation could not be reopened, so a new one was started.";

// An https address in a line the agent printed outside the protocol (a sign-in page, say).
const ADDRESS = /https:\/\/[^\s<>"'`]+/;

/** A line the agent printed that is not a protocol message: logged, and its address kept. */
function agentText(line: string): void {
  appendLog(line);
  const address = ADDRESS.exec(line)?.[0].replace(/[.,;:)\]]+$/, "");
  if (address !== undefined && address.length <= 2048) patchState({ agentLink: address });
}

function isOccupied(state: AppState): boolean {
  return state.busy || state.changing || state.status === "connecting";
}

/** Loads the preferences, restores a pending restart or a lost page, starts discovery and connects. */
export async function startUp(): Promise<void> {
  const reloaded = takeReloadText();
  try {
    const preferences = await invoke<Preferences>("preferences_load");
    patchState({ preferences });
    // A choice that cannot be read fails the connect below with the host's own words.
    await loadAgentChoice().catch(() => {});
    restorePendingRestart(preferences.cwd);
    // A page the host showed again after its web process ended comes back as it was.
    if (reloaded !== null) restorePendingRestart(preferences.cwd, "sessionStorage");
    keepRecordForReload();
    void discoverEngines(preferences.cwd);
    if (preferences.cwd) await connect();
  } catch (failure) {
    patchState({ status: "error", error: errorText(failure) });
  }
  // Said once, after connecting (which clears the banner); a failure's own text comes first.
  if (reloaded !== null) {
    appendLog(reloaded);
    if (appStore.get().error === null) patchState({ error: reloaded });
  }
}

/** The engine callbacks of one connect; they act only while its generation is current. */
function handlersFor(generation: number): EngineHandlers {
  const current = () => generation === controller.generation;
  return {
    log: appendLog,
    exit(text) {
      if (!current()) return;
      controller.current = undefined;
      cancelAllApprovals();
      patchState({ status: "error", busy: false, changing: false, error: text });
    },
    update(sessionId, update) {
      if (current()) applySessionUpdate(sessionId, update);
    },
    permission: (request) => requestPermission(generation, request),
    text(line) {
      if (current()) agentText(line);
    },
  };
}

/** Ends any earlier connection, starts the engine and opens the remembered or a new conversation. */
export async function connect(): Promise<void> {
  const snapshot = appStore.get();
  if (isOccupied(snapshot)) return;
  if (!snapshot.preferences.cwd) {
    patchState({ error: NO_WORKSPACE_TEXT });
    return;
  }
  const generation = ++controller.generation;
  cancelAllApprovals();
  const previous = controller.current;
  controller.current = undefined;
  clearSignIn();
  patchState({ status: "connecting", error: null, notice: null, agentLink: null });

  try {
    if (previous) await previous.dispose();
    const choice = snapshot.agentChoice;
    const command = choice.kind === "command" ? choice.command : undefined;
    const connection = await EngineConnection.start(snapshot.preferences, handlersFor(generation), undefined, command);
    if (generation !== controller.generation) {
      await connection.dispose();
      return;
    }
    controller.current = connection;
    patchState({ engine: connection.info.executable, agent: connection.profile });
    // Another agent is never asked the product's own questions.
    if (!isCorvaneAgent()) patchState({ agent: { ...connection.profile, offersExtensions: false } });

    if (isCorvaneAgent() && (await checkAccountRequired(connection))) {
      patchState({ status: "ready", account: "required" });
      return;
    }
    patchState({ account: "ok" });
    await openAndList(connection, snapshot.sessionId);
  } catch (failure) {
    if (generation === controller.generation) {
      patchState({ status: "error", messages: snapshot.messages, error: errorText(failure) });
    }
  }
}

/** Opens the remembered conversation, or a new one; an agent that cannot reopen it gets a new one. */
async function openFirst(connection: EngineConnection, remembered: string | null): Promise<void> {
  if (remembered) {
    if (appStore.get().agent.canLoad) {
      patchState({ messages: [], sessionId: remembered });
      try {
        await replaySession(connection, remembered);
        return;
      } catch (failure) {
        // The sign-in card asks first; any other failure to reopen is no dead end.
        if (isAuthRequired(failure) || controller.current !== connection) throw failure;
        if (!isMethodNotFound(failure)) {
          appendLog(`Could not reopen the conversation ${remembered}: ${errorText(failure)}`);
          patchState({ notice: RELOAD_FAILED_TEXT, messages: [] });
          await createSession(connection);
          return;
        }
        patchState({ agent: { ...appStore.get().agent, canLoad: false } });
      }
    }
    patchState({ notice: NOT_REOPENED_TEXT });
  }
  await createSession(connection);
}

/** The end of a connect: a conversation, then the list; the agent may want its sign-in first. */
async function openAndList(connection: EngineConnection, remembered: string | null): Promise<void> {
  try {
    await openFirst(connection, remembered);
  } catch (failure) {
    if (offerSignIn(failure, () => retryAfterSignIn(connection, remembered))) return;
    throw failure;
  }
  patchState({ status: "ready" });
  await listSessions();
}

async function retryAfterSignIn(connection: EngineConnection, remembered: string | null): Promise<void> {
  if (controller.current !== connection) return;
  patchState({ changing: true, error: null });
  try {
    await openAndList(connection, remembered);
  } catch (failure) {
    if (controller.current === connection) patchState({ error: errorText(failure) });
  } finally {
    patchState({ changing: false });
  }
}

/**
 * True when the engine asks for a sign-in: `required` anything but false and `signedIn` falsy.
 * Read from any answer shape (`true`, a list and a number have neither field, so they ask for
 * a sign-in); only a failure or a null or missing answer counts as no sign-in needed.
 */
export async function checkAccountRequired(connection: EngineConnection): Promise<boolean> {
  let result: unknown;
  try {
    result = await connection.extension("account.status", { verify: false });
  } catch (failure) {
    // An agent without the product's extensions is named by its own words on the pages.
    if (isMethodNotFound(failure) && controller.current === connection) {
      patchState({ agent: { ...appStore.get().agent, offersExtensions: false } });
    }
    return false;
  }
  if (result === null || result === undefined) return false;
  const { required, signedIn } = Object(result) as { required?: unknown; signedIn?: unknown };
  return required !== false && !signedIn;
}

/** Stops the engine; the conversation stays, so the next connect loads it again. */
export async function disconnect(): Promise<void> {
  if (isOccupied(appStore.get())) return;
  controller.generation++;
  cancelAllApprovals();
  const previous = controller.current;
  controller.current = undefined;
  clearSignIn();
  patchState({ status: "idle", error: null });
  try {
    await previous?.dispose();
  } catch (failure) {
    patchState({ error: errorText(failure) });
  }
}

/** Saves the complete record and reconnects when the workspace or the engine changed. */
export async function savePreferences(preferences: Preferences): Promise<void> {
  const before = appStore.get();
  if (isOccupied(before)) throw new Error(WAIT_TEXT);
  await invoke("preferences_save", { preferences });

  const workspaceChanged = preferences.cwd !== before.preferences.cwd;
  const executable = preferences.executable ?? "";
  const engineChanged = executable !== (before.preferences.executable ?? "") && executable !== before.engine;
  patchState({
    preferences,
    ...(workspaceChanged ? { sessionId: null, messages: [], sessions: [], title: NEW_CHAT_TITLE, settings: {} } : {}),
  });
  if (preferences.cwd && (workspaceChanged || engineChanged || appStore.get().status !== "ready")) await connect();
}

/** After a successful sign-in: always a new conversation. */
export async function afterSignIn(): Promise<void> {
  const connection = controller.current;
  if (!connection) return;
  patchState({ account: "ok" });
  try {
    await createSession(connection);
    await listSessions();
  } catch (failure) {
    patchState({ error: errorText(failure) });
  }
}
