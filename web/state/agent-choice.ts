// The chosen agent: loaded at start-up, saved from Settings and the Connection page (secret
// values go to the host's secret store and are never kept here), and the rule that only the
// Corvane engine gets the product's own work (release check, updates, dashboard, account gate,
// extensions).

import { invoke } from "./host";
import type { AgentChoice, AgentSaveResult, AgentVariable, FoundAgent } from "./host-records";
import { otherAgentLabel } from "./agent-profile";
import { appStore, NEW_CHAT_TITLE, patchState, type AppState } from "./stores";

type AgentFields = Pick<AppState, "agentChoice" | "agent">;

export const CORVANE_CHOICE: AgentChoice = { kind: "corvane", name: "", command: "", args: [], env: [] };
export const CORVANE_NAME = "Corvane";

/** Names whose values are secrets whatever the user says: the host holds the same rule. */
export function isSecretName(name: string): boolean {
  return /(KEY|TOKEN|SECRET)$/i.test(name);
}

/** The host's record, read leniently; anything unreadable counts as the Corvane engine. */
function readChoice(value: unknown): AgentChoice {
  const record = (value ?? {}) as Partial<AgentChoice>;
  if (record.kind !== "command" || typeof record.command !== "string") return CORVANE_CHOICE;
  const texts = (list: unknown) => (Array.isArray(list) ? list.filter((item): item is string => typeof item === "string") : []);
  const env: AgentVariable[] = Array.isArray(record.env)
    ? record.env
        .filter((item): item is AgentVariable => typeof item?.name === "string")
        .map((item) => ({
          name: item.name,
          secret: item.secret === true,
          value: item.secret ? undefined : String(item.value ?? ""),
          kept: item.kept === true,
        }))
    : [];
  return {
    kind: "command",
    name: typeof record.name === "string" ? record.name : "",
    command: record.command,
    args: texts(record.args),
    env,
  };
}

/** Reads the saved choice into the store. */
export async function loadAgentChoice(): Promise<AgentChoice> {
  const answer = await invoke<{ agent?: unknown }>("agent_load");
  const choice = readChoice(answer?.agent);
  patchState({ agentChoice: choice });
  return choice;
}

/** The well-known agents found on PATH. */
export async function findAgents(): Promise<FoundAgent[]> {
  const found = await invoke<unknown>("agent_find");
  return Array.isArray(found) ? (found as FoundAgent[]) : [];
}

function sessionOnlyText(names: string[], reason: string): string {
  const what = names.length === 1 ? names[0] : names.join(", ");
  return `The desktop’s secret store cannot keep ${what}${reason ? ` (${reason})` : ""}, so it is kept for this session only.`;
}

/**
 * Saves the choice (with any new secret values, which only the host keeps) and loads it back.
 * Answers a notice when a secret could only be kept for this session.
 */
export async function saveAgentChoice(choice: AgentChoice): Promise<string | null> {
  const before = appStore.get().agentChoice;
  const result = await invoke<AgentSaveResult>("agent_save", { agent: choice });
  await loadAgentChoice();
  // Another agent has other conversations: the remembered one is not asked of it.
  const same = (a: AgentChoice) => JSON.stringify([a.kind, a.command, a.args]);
  if (same(before) !== same(choice)) {
    patchState({ sessionId: null, messages: [], sessions: [], title: NEW_CHAT_TITLE, settings: {}, cursor: undefined });
  }
  const sessionOnly = Array.isArray(result?.sessionOnly) ? result.sessionOnly : [];
  return sessionOnly.length > 0 ? sessionOnlyText(sessionOnly, String(result.reason ?? "")) : null;
}

/** The product's own work runs only for the Corvane engine, or an agent that says it is one. */
export function isCorvaneAgent(state: AgentFields = appStore.get()): boolean {
  return state.agentChoice.kind === "corvane" || state.agent.saysCorvane === true;
}

/** How the pages name the chosen agent. */
export function chosenAgentName(state: AgentFields = appStore.get()): string {
  return agentLabelFor(state) ?? CORVANE_NAME;
}

/** The chosen agent's own name, or none for the Corvane engine. */
export function agentLabelFor(state: AgentFields): string | undefined {
  if (state.agentChoice.kind === "command")
    return state.agentChoice.name.trim() || state.agent.label || state.agentChoice.command;
  return otherAgentLabel(state.agent);
}

/** What a page says for the product's own work that another agent does not offer. */
export function notOfferedByAgent(state: AgentFields, feature: string): string {
  return `${chosenAgentName(state)} does not offer ${feature}.`;
}
