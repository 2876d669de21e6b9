// What the connected agent said of itself in its `initialize` answer: who it is, whether it can
// reopen and list conversations, and how a user signs in to it. Read leniently: an agent that
// says nothing gets the answers the Corvane engine gives, so that engine's road is unchanged.

import { isPlainObject, nonBlankString } from "./session-settings";

export interface AuthChoice {
  methodId: string;
  name: string;
  description?: string;
  /**
   * "agent": the agent signs in through `authenticate`; "env_var": the agent reads a key from
   * its environment (`variable`); "terminal": the agent's own login runs in a terminal.
   */
  kind: "agent" | "env_var" | "terminal";
  variable?: string;
  /** Terminal only: the arguments added to the agent's command, or (`ownArgs`) put in place of its own. */
  args?: string[];
  ownArgs?: boolean;
  env?: Record<string, string>;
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
  /** Its `initialize` says it is the Corvane engine. */
  saysCorvane?: boolean;
  /** It offers `logout`. */
  canLogout?: boolean;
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

const VARIABLE = /^[A-Za-z_][A-Za-z0-9_]{0,255}$/;
// An API-key method that names no variable: the variable its provider's tools read.
const PROVIDER_VARIABLES: Record<string, string> = {
  google: "GEMINI_API_KEY",
  openai: "OPENAI_API_KEY",
  anthropic: "ANTHROPIC_API_KEY",
};

function texts(value: unknown, limit = 64): string[] | undefined {
  if (!Array.isArray(value) || value.length > limit || !value.every((item) => typeof item === "string")) return undefined;
  return value as string[];
}

function textMap(value: unknown): Record<string, string> | undefined {
  if (!isPlainObject(value)) return undefined;
  const entries = Object.entries(value).filter(([name, text]) => VARIABLE.test(name) && typeof text === "string");
  return entries.length > 0 ? (Object.fromEntries(entries.slice(0, 64)) as Record<string, string>) : undefined;
}

/** A variable named in a description that says the agent reads it from its environment. */
function describedVariable(description: unknown): string | undefined {
  if (typeof description !== "string" || !/environment variable/i.test(description)) return undefined;
  return /`([A-Z][A-Z0-9_]*)`/.exec(description)?.[1] ?? /\b([A-Z][A-Z0-9]*_[A-Z0-9_]+)\b/.exec(description)?.[1];
}

/** How the method signs in, from its `type` and the forms agents use in `_meta`. */
function signInKind(item: Record<string, unknown>, command: string | undefined): Partial<AuthChoice> {
  const meta = isPlainObject(item._meta) ? item._meta : {};
  if (item.type === "terminal") return { kind: "terminal", args: texts(item.args) ?? [], env: textMap(item.env) };
  const legacy = meta["terminal-auth"];
  // The older form names a program of its own: only the chosen agent's own program is run.
  if (isPlainObject(legacy) && typeof legacy.command === "string" && command !== undefined) {
    const base = (path: string) => path.split("/").pop();
    if (base(legacy.command) === base(command))
      return { kind: "terminal", args: texts(legacy.args) ?? [], ownArgs: true, env: textMap(legacy.env) };
  }
  if (item.type === "env_var") {
    const vars = Array.isArray(item.vars) ? item.vars : [];
    const first = vars.find((entry) => isPlainObject(entry) && typeof entry.name === "string")?.name ?? item.varName;
    if (typeof first === "string" && VARIABLE.test(first)) return { kind: "env_var", variable: first };
  }
  const described = describedVariable(item.description);
  if (described !== undefined) return { kind: "env_var", variable: described };
  const apiKey = meta["api-key"];
  if (isPlainObject(apiKey)) {
    const named = typeof apiKey.envVar === "string" ? apiKey.envVar : PROVIDER_VARIABLES[String(apiKey.provider)];
    if (named !== undefined && VARIABLE.test(named)) return { kind: "env_var", variable: named };
  }
  return { kind: "agent" };
}

function authChoices(list: unknown, command?: string): AuthChoice[] {
  if (!Array.isArray(list)) return [];
  const choices: AuthChoice[] = [];
  for (const item of list) {
    if (!isPlainObject(item)) continue;
    // `id` in protocol version 1; some agents still send the older `methodId`.
    const methodId = nonBlankString(item.id) ?? nonBlankString(item.methodId);
    if (methodId === undefined || choices.some((choice) => choice.methodId === methodId)) continue;
    const choice: AuthChoice = {
      methodId,
      name: oneLine(item.name, NAME_LIMIT) ?? shorten(methodId, NAME_LIMIT),
      kind: "agent",
      ...signInKind(item, command),
    };
    if (choice.env === undefined) delete choice.env;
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
export function readAgentProfile(answer: unknown, command?: string): AgentProfile {
  if (!isPlainObject(answer)) return EVERYTHING_OFFERED;
  const profile: AgentProfile = { ...EVERYTHING_OFFERED, authMethods: authChoices(answer.authMethods, command) };
  const label = agentLabel(answer.agentInfo);
  if (label !== undefined) profile.label = label;
  const info = isPlainObject(answer.agentInfo) ? answer.agentInfo : {};
  const meta = isPlainObject(answer._meta) ? answer._meta : {};
  profile.saysCorvane = (typeof info.name === "string" && /^corvane(\b|-|$)/i.test(info.name)) || meta.corvane !== undefined;
  const capabilities = answer.agentCapabilities;
  if (isPlainObject(capabilities)) {
    profile.canLogout = isPlainObject(capabilities.auth) && isPlainObject(capabilities.auth.logout);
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
