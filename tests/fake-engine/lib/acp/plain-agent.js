// The "plain ACP agent": an agent that is not the Corvane engine and offers only what the
// protocol requires. Each switch takes one thing away (or asks for one more); `plain-agent`
// turns them all on at once.

import { RequestError } from "@agentclientprotocol/sdk";
import { options } from "../options.js";
import { MODELS, EFFORTS } from "./settings.js";

export const PLAIN_SWITCHES = ["no-list", "no-load", "no-extensions", "auth-required", "config-options", "reused-tool-ids"];

/** True when the switch is on by itself or through `plain-agent`. */
export function plain(name) {
  return options.has(name) || (options.has("plain-agent") && PLAIN_SWITCHES.includes(name));
}

export const PLAIN_AGENT_INFO = { name: "plain-agent", title: "Plain Agent", version: "1.2.3" };

export const AUTH_METHODS = [
  { id: "agent-login", name: "Agent login", description: "Sign in with the agent's own account." },
  { id: "api-key", name: "API key", description: "Use the key in PLAIN_AGENT_API_KEY." },
];

/** Sign-in state of this engine process: a new process asks again. */
const auth = { signedIn: false };

export function requireSignIn() {
  if (plain("auth-required") && !auth.signedIn) throw RequestError.authRequired({ details: "Sign in first." });
}

/** `agent-login` signs in; `api-key` fails with a message and details, as without a key. */
export function authenticate(methodId) {
  if (methodId === "agent-login") {
    auth.signedIn = true;
    return {};
  }
  if (methodId === "api-key") throw new RequestError(-32603, "No API key is set.", { details: "PLAIN_AGENT_API_KEY is empty." });
  throw RequestError.invalidParams({ methodId }, `unknown method ${methodId}`);
}

export const CONFIG_MODEL_ID = "model";
export const CONFIG_EFFORT_ID = "thinking";

/** Model and effort as select config options only, the way many agents give them. */
export function plainConfigOptions(choices) {
  return [
    {
      id: CONFIG_MODEL_ID,
      name: "Model",
      category: "model",
      type: "select",
      currentValue: choices.model,
      options: MODELS.filter((model) => model.available).map((model) => ({
        value: model.modelId,
        name: model.name,
        description: model.description,
      })),
    },
    {
      id: CONFIG_EFFORT_ID,
      name: "Thinking",
      category: "thought_level",
      type: "select",
      currentValue: choices.effort,
      options: [{ group: "levels", name: "Levels", options: EFFORTS.map((option) => ({ ...option })) }],
    },
  ];
}

/** Applies a config option pick to the session's choices; an unknown id or value is refused. */
export function setPlainConfigOption(choices, configId, value) {
  const allowed =
    configId === CONFIG_MODEL_ID
      ? MODELS.filter((model) => model.available).map((model) => model.modelId)
      : configId === CONFIG_EFFORT_ID
        ? EFFORTS.map((option) => option.value)
        : null;
  if (allowed === null) throw RequestError.invalidParams({ configId }, `unknown option ${configId}`);
  if (!allowed.includes(value)) throw RequestError.invalidParams({ value }, `unknown value ${value}`);
  choices[configId === CONFIG_MODEL_ID ? "model" : "effort"] = value;
  return { configOptions: plainConfigOptions(choices) };
}
