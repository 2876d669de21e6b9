// The messaging page without its views: platform records read from the engine's answer, the
// masking rule and the body of a card's save.

import { fieldText, recordOf, recordsOf, type EngineRecord } from "./engine-fields";

export interface PlatformVariable {
  key: string;
  label: string;
  help: string;
  required: boolean;
  isSet: boolean;
  masked: boolean;
}

export interface Platform {
  /** Unique among the listed platforms, so a card keeps its typed values across refreshes. */
  cardKey: string;
  id: string;
  name: string;
  state: string;
  description: string;
  docsUrl: string;
  enabled: boolean;
  configured: boolean;
  errorMessage: string;
  variables: PlatformVariable[];
}

const SECRET_WORDS = ["TOKEN", "SECRET", "KEY", "PASSWORD"];

/** A field is masked when the engine says so or its key holds one of the words, in capitals. */
export const isMasked = (key: string, isPassword: unknown) =>
  isPassword === true || SECRET_WORDS.some((word) => key.includes(word));

function variableOf(record: EngineRecord): PlatformVariable | null {
  const key = fieldText(record, "key");
  // Without a key there is nothing the engine could store the value under.
  if (key === "") return null;
  return {
    key,
    label: fieldText(record, "prompt") || key,
    help: fieldText(record, "help"),
    required: record.required === true,
    isSet: record.is_set === true,
    masked: isMasked(key, record.is_password),
  };
}

/** The variable records with a key, the first of each key only. */
function variablesOf(value: unknown): PlatformVariable[] {
  const byKey = new Map<string, PlatformVariable>();
  for (const variable of recordsOf(value).map(variableOf)) {
    if (variable && !byKey.has(variable.key)) byKey.set(variable.key, variable);
  }
  return [...byKey.values()];
}

/** The platforms of an answer of /api/messaging/platforms: its `platforms` list, else none. */
export function platformsOf(answer: unknown): Platform[] {
  const used = new Set<string>();
  return recordsOf(recordOf(answer)?.platforms).map((record, index) => {
    const id = fieldText(record, "id");
    const cardKey = used.has(id) ? `${id}\u0000${index}` : id;
    used.add(cardKey);
    return {
      cardKey,
      id,
      name: fieldText(record, "name"),
      state: fieldText(record, "state").replaceAll("_", " "),
      description: fieldText(record, "description"),
      docsUrl: fieldText(record, "docs_url"),
      enabled: record.enabled === true,
      configured: record.configured === true,
      errorMessage: fieldText(record, "error_message"),
      variables: variablesOf(record.env_vars),
    };
  });
}

/** The gateway can be started once a platform is both enabled and configured. */
export const gatewayStartable = (platforms: readonly Platform[]) => platforms.some((p) => p.enabled && p.configured);

/**
 * The JSON body of a save: `env` holds every typed value (the empty text for a key whose
 * removal box was used) and `clear_env` the keys marked for removal, in marking order.
 */
export function saveBody(enabled: boolean, typed: ReadonlyMap<string, string>, marked: readonly string[]): string {
  return JSON.stringify({ enabled, env: Object.fromEntries(typed), clear_env: marked });
}
