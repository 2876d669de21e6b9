// The agent's own sign-in: offered when the agent refuses to open a conversation until its user
// signs in (and said in `initialize` how); `authenticate` runs the chosen method and then asks
// again for what was refused.

import { methods } from "@agentclientprotocol/sdk";
import { isAuthRequired } from "./agent-failures";
import { controller } from "./controller-state";
import { appStore, errorText, patchState } from "./stores";

// A sign-in may wait for the user in a browser; longer than other control calls.
export const AUTHENTICATE_TIMEOUT_MS = 300_000;

/**
 * When `failure` is the agent's "authentication required" and the agent named its sign-in
 * methods, shows the sign-in card, keeps `retry` for after the sign-in and returns true.
 */
export function offerSignIn(failure: unknown, retry: () => Promise<void>): boolean {
  const { authMethods } = appStore.get().agent;
  if (!isAuthRequired(failure) || authMethods.length === 0) return false;
  controller.signInRetry = retry;
  patchState({ signIn: { methods: authMethods }, status: "ready" });
  return true;
}

/** Forgets a sign-in offer of an earlier connection. */
export function clearSignIn(): void {
  controller.signInRetry = undefined;
  if (appStore.get().signIn !== null) patchState({ signIn: null });
}

/** Signs in with one of the offered methods; on success asks again for what was refused. */
export async function authenticate(methodId: string): Promise<void> {
  const connection = controller.current;
  const signIn = appStore.get().signIn;
  if (!connection || !signIn || signIn.pending !== undefined) return;
  if (!signIn.methods.some((method) => method.methodId === methodId)) return;
  const generation = controller.generation;
  patchState({ signIn: { methods: signIn.methods, pending: methodId }, error: null });
  try {
    await connection.control(connection.agent.request(methods.agent.authenticate, { methodId }), AUTHENTICATE_TIMEOUT_MS);
  } catch (failure) {
    const now = appStore.get().signIn;
    if (generation === controller.generation && now) patchState({ signIn: { methods: now.methods, error: errorText(failure) } });
    return;
  }
  if (generation !== controller.generation) return;
  const retry = controller.signInRetry;
  clearSignIn();
  await retry?.();
}
