// The workspace's conversations: create, list and open them through the current connection.

import { methods } from "@agentclientprotocol/sdk";
import { isMethodNotFound } from "./agent-failures";
import { offerSignIn } from "./agent-sign-in";
import { controller } from "./controller-state";
import { localConversations, rememberConversation } from "./local-conversations";
import type { EngineConnection } from "./engine-connection";
import { isPlainObject, nonBlankString, parseSessionSettings } from "./session-settings";
import { appStore, errorText, NEW_CHAT_TITLE, patchState, type SessionSummary } from "./stores";
import { gatherReplay } from "./transcript";

const NO_SESSION_TEXT = "The engine did not open a conversation. Refresh and try again.";
const BAD_LIST_TEXT = "The engine sent no conversation list. Refresh and try again.";
const CANNOT_REOPEN_TEXT = "This agent cannot reopen earlier conversations.";

export async function createSession(connection: EngineConnection): Promise<void> {
  const result = await connection.control(
    connection.agent.request(methods.agent.session.new, { cwd: connection.info.cwd, mcpServers: [] }),
  );
  // Without an id the chat would look ready and refuse every prompt without a word.
  const sessionId = isPlainObject(result) ? nonBlankString(result.sessionId) : undefined;
  if (sessionId === undefined) throw new Error(NO_SESSION_TEXT);
  patchState({ sessionId, title: NEW_CHAT_TITLE, messages: [], settings: parseSessionSettings(result) });
  // An agent without a list of its own gets the ones started here.
  if (connection.listAnswered !== true && !appStore.get().agent.canList) rememberConversation(connection.info.cwd, sessionId);
}

/** The list kept in this client stands in for the agent's. */
function showLocalList(connection: EngineConnection): void {
  patchState({ sessions: localConversations(connection.info.cwd, appStore.get().agent.canLoad), cursor: undefined });
}

function isSessionSummary(item: unknown): item is SessionSummary {
  return isPlainObject(item) && typeof item.sessionId === "string";
}

/** Fetches the first page, or with `more` the next one after the stored cursor. */
export async function listSessions(more = false): Promise<void> {
  const connection = controller.current;
  if (!connection) return;
  const { cursor, agent } = appStore.get();
  if (connection.listAnswered === false) return showLocalList(connection);
  const params = more && cursor !== undefined ? { cwd: connection.info.cwd, cursor } : { cwd: connection.info.cwd };
  let result: unknown;
  try {
    result = await connection.control(connection.agent.request(methods.agent.session.list, params));
  } catch (failure) {
    if (controller.current !== connection) return;
    // "Not offered" is an answer, not a failure; an agent that never advertised a list is
    // only asked once, and whatever it answers then is no failure either.
    if (!isMethodNotFound(failure) && agent.canList) throw failure;
    connection.listAnswered = false;
    patchState({ agent: { ...appStore.get().agent, canList: false } });
    return showLocalList(connection);
  }
  if (controller.current !== connection) return;
  connection.listAnswered = true;
  if (!agent.canList) patchState({ agent: { ...appStore.get().agent, canList: true } });
  if (!isPlainObject(result) || !Array.isArray(result.sessions)) throw new Error(BAD_LIST_TEXT);

  // An agent that lists but cannot load: its entries say so.
  const fresh = result.sessions.filter(isSessionSummary).map((item) => (agent.canLoad ? item : { ...item, cannotReopen: true }));
  const listed = [...(more ? appStore.get().sessions : []), ...fresh];
  // A repeated id keeps its first place and its newest data.
  const byId = new Map<string, SessionSummary>();
  for (const item of listed) byId.set(item.sessionId, item);
  patchState({
    sessions: [...byId.values()],
    cursor: typeof result.nextCursor === "string" ? result.nextCursor : undefined,
  });
}

function canChangeConversation(): EngineConnection | undefined {
  const state = appStore.get();
  const connection = controller.current;
  return connection && !state.busy && !state.changing && state.status === "ready" ? connection : undefined;
}

/** Runs a change of the open conversation; setting changes asked for meanwhile wait for its end. */
function changeConversation(run: () => Promise<void>): Promise<void> {
  const done = run();
  controller.conversationChange = done;
  return done.finally(() => {
    if (controller.conversationChange === done) controller.conversationChange = undefined;
  });
}

export function newChat(): Promise<void> {
  const connection = canChangeConversation();
  if (!connection) return Promise.resolve();
  return changeConversation(() => createAndList(connection));
}

async function createAndList(connection: EngineConnection): Promise<void> {
  patchState({ changing: true, error: null });
  try {
    await createSession(connection);
    await listSessions();
  } catch (failure) {
    if (!offerSignIn(failure, () => createAndList(connection))) patchState({ error: errorText(failure) });
  } finally {
    patchState({ changing: false });
  }
}

/** The conversation opening now, and the one chosen while it opens (the last choice wins). */
let opening: { done: Promise<void>; next?: string } | undefined;

/**
 * Opens a listed conversation; the engine replays it as updates before it answers. A choice
 * made while another conversation opens is not dropped: once that load ends, the last one
 * chosen meanwhile opens in its place.
 */
export function openSession(sessionId: string): Promise<void> {
  if (opening && !appStore.get().busy) {
    opening.next = sessionId;
    return opening.done;
  }
  const connection = canChangeConversation();
  if (!connection || appStore.get().sessionId === sessionId) return Promise.resolve();
  if (!appStore.get().agent.canLoad) {
    patchState({ notice: CANNOT_REOPEN_TEXT });
    return Promise.resolve();
  }
  const own: { done: Promise<void>; next?: string } = { done: Promise.resolve() };
  opening = own;
  own.done = changeConversation(() => load(connection, sessionId))
    .finally(() => {
      if (opening === own) opening = undefined;
    })
    .then(() => (own.next !== undefined ? openSession(own.next) : undefined));
  return own.done;
}

/**
 * Loads the conversation `sessionId` into the transcript (the engine replays it as updates
 * before it answers) and takes its settings from the answer.
 */
export async function replaySession(connection: EngineConnection, sessionId: string): Promise<void> {
  const result = await gatherReplay(sessionId, () =>
    connection.control(
      connection.agent.request(methods.agent.session.load, { sessionId, cwd: connection.info.cwd, mcpServers: [] }),
    ),
  );
  patchState({ settings: parseSessionSettings(result) });
}

async function load(connection: EngineConnection, sessionId: string): Promise<void> {
  const state = appStore.get();
  const previous = { sessionId: state.sessionId, messages: state.messages, title: state.title };
  const listedTitle = state.sessions.find((item) => item.sessionId === sessionId)?.title;
  patchState({
    changing: true,
    error: null,
    sessionId,
    messages: [],
    title: typeof listedTitle === "string" ? listedTitle : "Chat",
  });
  try {
    await replaySession(connection, sessionId);
  } catch (failure) {
    patchState({ ...previous, error: errorText(failure) });
  } finally {
    patchState({ changing: false });
  }
}
