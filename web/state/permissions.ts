// The engine's permission requests wait here until the user answers or they lose their purpose.

import type { RequestPermissionRequest, RequestPermissionResponse } from "@agentclientprotocol/sdk";
import { controller, nextLocalId } from "./controller-state";
import { appStore, patchState } from "./stores";

const CANCELLED: RequestPermissionResponse = { outcome: { outcome: "cancelled" } };

/** The permission handler of the connection made by the connect that took `generation`. */
export function requestPermission(generation: number, request: RequestPermissionRequest): Promise<RequestPermissionResponse> {
  if (generation !== controller.generation) return Promise.resolve(CANCELLED);
  const id = nextLocalId();
  return new Promise((answer) => {
    controller.pendingPermissions.set(id, answer);
    patchState({ approvals: [...appStore.get().approvals, { id, request }] });
  });
}

/** Answers with an option that the request offers; anything else leaves it waiting. */
export function answerPermission(approvalId: number, optionId: string): void {
  const approval = appStore.get().approvals.find((entry) => entry.id === approvalId);
  if (!approval?.request.options.some((option) => option.optionId === optionId)) return;
  controller.pendingPermissions.get(approvalId)?.({ outcome: { outcome: "selected", optionId } });
  controller.pendingPermissions.delete(approvalId);
  patchState({ approvals: appStore.get().approvals.filter((entry) => entry.id !== approvalId) });
}

export function cancelAllApprovals(): void {
  for (const answer of controller.pendingPermissions.values()) answer(CANCELLED);
  controller.pendingPermissions.clear();
  patchState({ approvals: [] });
}
