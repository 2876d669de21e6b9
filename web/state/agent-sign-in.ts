// The agent's own sign-in: offered when the agent refuses to open a conversation until its user
// signs in (and said in `initialize` how). A method the agent runs itself goes through
// `authenticate`; a key the agent reads from its environment is kept by the host's secret store
// and the agent restarted with it; a terminal login runs in the user's terminal, and the user
// says when it is done. Each then asks again for what was refused.

import { methods } from "@agentclientprotocol/sdk";
import { isAuthRequired } from "./agent-failures";
import { saveAgentChoice } from "./agent-choice";
import { controller } from "./controller-state";
import { invoke } from "./host";
import { appStore, errorText, patchState } from "./stores";

// A sign-in may wait for the user in a browser; longer than other control calls.
const AUTHENTICATE_TIMEOUT_MS = 300_000;

/** Set by a key given in the card: the method to run once the restarted agent asks again. */
let afterRestart: string | undefined;

/**
 * When `failure` is the agent's "authentication required" and the agent named its sign-in
 * methods, shows the sign-in card, keeps `retry` for after the sign-in and returns true.
 */
export function offerSignIn(failure: unknown, retry: () => Promise<void>): boolean {
  const { authMethods } = appStore.get().agent;
  if (!isAuthRequired(failure) || authMethods.length === 0) return false;
  controller.signInRetry = retry;
  patchState({ signIn: { methods: authMethods }, status: "ready" });
  const pending = afterRestart;
  afterRestart = undefined;
  if (pending !== undefined && authMethods.some((method) => method.methodId === pending)) void authenticate(pending);
  return true;
}

/** Forgets a sign-in offer of an earlier connection. */
export function clearSignIn(): void {
  controller.signInRetry = undefined;
  if (appStore.get().signIn !== null) patchState({ signIn: null });
}

/** Raised by a cancel: a sign-in of an earlier attempt then changes nothing. */
let attempt = 0;

function methodOf(methodId: string) {
  const signIn = appStore.get().signIn;
  if (!controller.current || !signIn || signIn.pending !== undefined) return undefined;
  return signIn.methods.find((method) => method.methodId === methodId);
}

function showFailure(failure: unknown, generation: number, mine: number): void {
  const now = appStore.get().signIn;
  if (generation === controller.generation && mine === attempt && now) {
    patchState({ signIn: { methods: now.methods, error: errorText(failure) } });
  }
}

async function retryNow(generation: number): Promise<void> {
  if (generation !== controller.generation) return;
  const retry = controller.signInRetry;
  clearSignIn();
  await retry?.();
}

/** Signs in with one of the offered methods that the agent runs; on success asks again. */
export async function authenticate(methodId: string): Promise<void> {
  const method = methodOf(methodId);
  const connection = controller.current;
  if (!method || !connection || method.kind === "terminal") return;
  const generation = controller.generation;
  const mine = ++attempt;
  patchState({ signIn: { methods: appStore.get().signIn!.methods, pending: methodId }, error: null });
  try {
    await connection.control(connection.agent.request(methods.agent.authenticate, { methodId }), AUTHENTICATE_TIMEOUT_MS);
  } catch (failure) {
    showFailure(failure, generation, mine);
    return;
  }
  if (mine === attempt) await retryNow(generation);
}

/**
 * A key for a method that reads it from the agent's environment: kept by the host (never
 * here), then the agent restarts with it and the method runs once the agent asks again.
 */
export async function signInWithKey(methodId: string, value: string, reconnect: () => Promise<void>): Promise<void> {
  const method = methodOf(methodId);
  if (!method || method.kind !== "env_var" || method.variable === undefined || value === "") return;
  const generation = controller.generation;
  const mine = ++attempt;
  const { agentChoice } = appStore.get();
  patchState({ signIn: { methods: appStore.get().signIn!.methods, pending: methodId }, error: null });
  let notice: string | null;
  try {
    const env = agentChoice.env.filter((variable) => variable.name !== method.variable);
    env.push({ name: method.variable, secret: true, value });
    notice = await saveAgentChoice({ ...agentChoice, env });
  } catch (failure) {
    showFailure(failure, generation, mine);
    return;
  }
  if (generation !== controller.generation || mine !== attempt) return;
  afterRestart = methodId;
  clearSignIn();
  await reconnect();
  if (notice !== null) patchState({ notice });
}

/** Runs the method's login in the user's terminal; the card then waits for `terminalDone`. */
export async function signInInTerminal(methodId: string): Promise<void> {
  const method = methodOf(methodId);
  if (!method || method.kind !== "terminal") return;
  const generation = controller.generation;
  const mine = ++attempt;
  const methodsNow = appStore.get().signIn!.methods;
  patchState({ signIn: { methods: methodsNow, pending: methodId }, error: null });
  try {
    await invoke("agent_terminal", { args: method.args ?? [], env: method.env ?? {}, ownArgs: method.ownArgs === true });
  } catch (failure) {
    showFailure(failure, generation, mine);
    return;
  }
  if (generation === controller.generation && mine === attempt)
    patchState({ signIn: { methods: methodsNow, terminal: methodId } });
}

/** The user says the terminal sign-in is done: ask the agent again. */
export async function terminalDone(): Promise<void> {
  if (appStore.get().signIn?.terminal === undefined) return;
  await retryNow(controller.generation);
}

/**
 * Stops waiting for a sign-in; a late answer changes nothing. An agent still inside its
 * `authenticate` may be waiting for input it will never get, so it is started afresh.
 */
export async function cancelSignIn(reconnect: () => Promise<void>): Promise<void> {
  const signIn = appStore.get().signIn;
  if (!signIn || (signIn.pending === undefined && signIn.terminal === undefined)) return;
  attempt++;
  patchState({ signIn: { methods: signIn.methods } });
  if (signIn.pending !== undefined) await reconnect();
}

/** Signs out of an agent that offers `logout`, then connects again so that it asks anew. */
export async function logout(reconnect: () => Promise<void>): Promise<void> {
  const connection = controller.current;
  if (!connection || appStore.get().agent.canLogout !== true) return;
  try {
    await connection.control(connection.agent.request("logout", {}));
  } catch (failure) {
    patchState({ error: `Could not sign out: ${errorText(failure)}` });
    return;
  }
  await reconnect();
}
