// Module state of the session controller, shared by its operations.

import type { RequestPermissionResponse } from "@agentclientprotocol/sdk";
import type { EngineConnection } from "./engine-connection";

export const controller = {
  /** The connection that every operation uses. */
  current: undefined as EngineConnection | undefined,
  /** Raised by every connect and disconnect; results of an older generation are dropped. */
  generation: 0,
  /** Source of message and approval ids. */
  localIds: 0,
  /** Tail of the chain of setting changes; it never fails. */
  settingsQueue: Promise.resolve() as Promise<void>,
  /** Settles when the conversation being created or opened is there; setting changes wait for it. */
  conversationChange: undefined as Promise<void> | undefined,
  /** What to ask the agent again once its user has signed in. */
  signInRetry: undefined as (() => Promise<void>) | undefined,
  /** How each waiting permission request is answered, by approval id, in arrival order. */
  pendingPermissions: new Map<number, (answer: RequestPermissionResponse) => void>(),
};

export function nextLocalId(): number {
  return ++controller.localIds;
}
