// The product account's device login, as the engine offers it through its extension methods.

import { callExtension } from "../state";

/** What the engine answers when it starts a device login. */
export interface LoginStart {
  userCode: string;
  verificationUrl: string;
  deviceCode: string;
  /** Seconds the code lives, counted from the answer's arrival. */
  expiresIn: number;
  /** Seconds to pause before each poll. */
  interval: number;
  error?: unknown;
}

export interface LoginPoll {
  status?: unknown;
  error?: unknown;
}

export interface AccountApi {
  start(): Promise<unknown>;
  poll(deviceCode: string): Promise<unknown>;
}

export const accountApi = {
  status: () => callExtension("account.status", { verify: false }),
  start: () => callExtension("account.login.start", { client: "corvane-desktop" }),
  poll: (deviceCode: string) => callExtension("account.login.poll", { deviceCode }),
} satisfies AccountApi & { status(): Promise<unknown> };

export type LoginVerdict = "done" | "wait" | "restart";

/** Approved ends the login, pending waits for the next poll, anything else starts over. */
export function loginPollState(answer: LoginPoll | null | undefined): LoginVerdict {
  const status = answer?.status;
  if (status === "approved") return "done";
  if (status === "pending") return "wait";
  return "restart";
}
