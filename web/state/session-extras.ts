// What the agent tells about the open conversation as a whole, beside its transcript: its plan,
// its slash commands and how much of its context is used. Each belongs to one conversation:
// a view shows them only while that conversation is open, so a new one starts without them.

import type { AvailableCommand, PlanEntry } from "@agentclientprotocol/sdk";
import { atom } from "nanostores";

export interface ContextUsage {
  /** Tokens in the context, and its size, as the agent last said; absent before it has. */
  used?: number;
  size?: number;
  cost?: { amount: number; currency: string };
  /** Tokens of the last turn, from the prompt's answer. */
  turnTokens?: number;
}

export interface SessionExtras {
  sessionId: string | null;
  plan: PlanEntry[] | null;
  commands: AvailableCommand[];
  usage: ContextUsage | null;
}

const EMPTY: SessionExtras = { sessionId: null, plan: null, commands: [], usage: null };

export const sessionExtrasStore = atom<SessionExtras>(EMPTY);

/** The extras of `sessionId`; empty when they were told for another conversation. */
export function extrasOfSession(extras: SessionExtras, sessionId: string | null): SessionExtras {
  return extras.sessionId === sessionId && sessionId !== null ? extras : { ...EMPTY, sessionId };
}

export function patchSessionExtras(sessionId: string, patch: Partial<Omit<SessionExtras, "sessionId">>): void {
  sessionExtrasStore.set({ ...extrasOfSession(sessionExtrasStore.get(), sessionId), ...patch, sessionId });
}

/** Overlays what is given of the usage; the rest stays as last told. */
export function patchUsage(sessionId: string, patch: ContextUsage): void {
  const old = extrasOfSession(sessionExtrasStore.get(), sessionId).usage;
  const usage: ContextUsage = { ...old };
  for (const [key, value] of Object.entries(patch) as [keyof ContextUsage, never][]) if (value !== undefined) usage[key] = value;
  patchSessionExtras(sessionId, { usage });
}

export function resetSessionExtras(): void {
  sessionExtrasStore.set(EMPTY);
}
