// What the connected agent said of itself in its `initialize` answer: who it is, whether it can
// reopen and list conversations, and how a user signs in to it. Read leniently: an agent that
// says nothing gets the answers the Corvane engine gives, so that engine's road is unchanged.

import { isPlainObject, nonBlankString } from "./session-settings";

export interface AuthChoice {
  methodId: string;
  name: string;
  description?: string;
}

export interface AgentProfile {
  /** "Title version" or "name version"; absent when the agent gave no name. */
  label?: string;
  /** The agent advertises `session/load`. */
  canLoad: boolean;
  /** The agent advertises `session/list`; a probe that gets an answer makes it true too. */
  canList: boolean;
  authMethods: AuthChoice[];
  /** The agent answers the product's extension methods (false once it said it has none). */
  offersExtensions: boolean;
}

// Texts from the agent are shown in one line each; beyond these lengths they are cut.
const NAME_LIMIT = 80;
const DESCRIPTION_LIMIT = 300;
const AUTH_METHOD_LIMIT = 20;

export const EVERYTHING_OFFERED: AgentProfile = { canLoad: true, canList: true, authMethods: [], offersExtensions: true };

export function shorten(text: string, limit: number): string {
  return text.length > limit ? `${text.slice(0, limit - 1).trimEnd()}…` : text;
}

function oneLine(value: unknown, limit: number): string | undefined {
  const text = nonBlankString(value);
  return text === undefined ? undefined : shorten(text.replace(/\s+/g, " ").trim(), limit);
}

function authChoices(list: unknown): AuthChoice[] {
  if (!Array.isArray(list)) return [];
  const choices: AuthChoice[] = [];
  for (const item of list) {
    if (!isPlainObject(item)) continue;
    // `id` in protocol version 1; some agents still send the older `methodId`.
    const methodId = nonBlankString(item.id) ?? nonBlankString(item.methodId);
    if (methodId === undefined || choices.some((choice) => choice.methodId === methodId)) continue;
    const choice: AuthChoice = { methodId, name: oneLine(item.name, NAME_LIMIT) ?? shorten(methodId, NAME_LIMIT) };
    const description = oneLine(item.description, DESCRIPTION_LIMIT);
    if (description !== undefined) choice.description = description;
    choices.push(choice);
    if (choices.length === AUTH_METHOD_LIMIT) break;
  }
  return choices;
}

function agentLabel(info: unknown): string | undefined {
  if (!isPlainObject(info)) return undefined;
  const name = oneLine(info.title, NAME_LIMIT) ?? oneLine(info.name, NAME_LIMIT);
  if (name === undefined) return undefined;
  const version = oneLine(info.version, 40);
  return version === undefined ? name : `${name} ${version}`;
}

/**
 * The profile from an `initialize` answer. An answer without `agentCapabilities` (or not an
 * object at all) keeps load and list: the Corvane engine's answer is not read for them.
 */
export function readAgentProfile(answer: unknown): AgentProfile {
  if (!isPlainObject(answer)) return EVERYTHING_OFFERED;
  const profile: AgentProfile = { ...EVERYTHING_OFFERED, authMethods: authChoices(answer.authMethods) };
  const label = agentLabel(answer.agentInfo);
  if (label !== undefined) profile.label = label;
  const capabilities = answer.agentCapabilities;
  if (isPlainObject(capabilities)) {
    profile.canLoad = capabilities.loadSession === true;
    const sessions = capabilities.sessionCapabilities;
    profile.canList = isPlainObject(sessions) && sessions.list !== undefined && sessions.list !== null;
  }
  return profile;
}

/** The agent's own name for the pages, for an agent other than the Corvane engine. */
export function otherAgentLabel(profile: AgentProfile): string | undefined {
  return profile.offersExtensions ? undefined : profile.label;
}
