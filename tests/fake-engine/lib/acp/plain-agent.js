// The "plain ACP agent": an agent that is not the Corvane engine and offers only what the
// protocol requires. Each switch takes one thing away (or asks for one more); `plain-agent`
// turns them all on at once.

import { RequestError } from "@agentclientprotocol/sdk";
import { existsSync, writeFileSync } from "node:fs";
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

/** The sign-in kinds beyond `auth-required`, each a switch of its own. */
export const KEY_VARIABLE = "FAKE_AGENT_API_KEY";
export const LOGIN_FILE_VARIABLE = "FAKE_AGENT_LOGIN_FILE";
export const CODE_ADDRESS = "https://login.fake-agent.test/device?code=FAKE-CODE";

const ENV_METHOD = {
  id: "env-key",
  name: "Fake API key",
  type: "env_var",
  vars: [{ name: KEY_VARIABLE, secret: true }],
  description: "Paste the key from **your account page** (`FAKE_AGENT_API_KEY`).",
};
const TERMINAL_METHOD = {
  id: "terminal-login",
  name: "Sign in in a terminal",
  type: "terminal",
  args: ["--login"],
  env: { FAKE_AGENT_LOGIN: "1" },
  description: "Runs the agent's own login.",
};
const CODE_METHOD = { id: "browser-code", name: "Sign in with a browser", description: "Opens a page, then waits for its code." };

/** Every sign-in switch that is on, given what the client said it supports. */
export function authMethods(clientCapabilities) {
  const list = [];
  if (plain("auth-required")) list.push(...AUTH_METHODS);
  if (options.has("auth-env")) list.push(ENV_METHOD);
  // Listed only to a client that says it can run a terminal sign-in.
  if (options.has("auth-terminal") && clientCapabilities?.auth?.terminal === true) list.push(TERMINAL_METHOD);
  if (options.has("auth-code")) list.push(CODE_METHOD);
  return list;
}

const SIGN_IN_SWITCHES = ["auth-env", "auth-terminal", "auth-code"];

/** Sign-in state of this engine process: a new process asks again. */
const auth = { signedIn: false };

function loggedInByTerminal() {
  const file = process.env[LOGIN_FILE_VARIABLE];
  return options.has("auth-terminal") && file !== undefined && existsSync(file);
}

export function requireSignIn() {
  const wanted = plain("auth-required") || SIGN_IN_SWITCHES.some((name) => options.has(name));
  if (wanted && !auth.signedIn && !loggedInByTerminal()) throw RequestError.authRequired({ details: "Sign in first." });
}

/** The terminal login (`acp --login`): marks the login file and exits 0. */
export function terminalLogin() {
  const file = process.env[LOGIN_FILE_VARIABLE];
  if (!file || process.env.FAKE_AGENT_LOGIN !== "1") return 1;
  writeFileSync(file, "logged in\n");
  return 0;
}

/**
 * `agent-login` signs in; `api-key` fails with a message and details, as without a key;
 * `env-key` signs in only with the key in the environment; `browser-code` prints an address
 * on standard output and then waits for a code that never comes.
 */
export function authenticate(methodId, transport) {
  if (methodId === "agent-login" && plain("auth-required")) {
    auth.signedIn = true;
    return {};
  }
  if (methodId === "env-key" && options.has("auth-env")) {
    if (!process.env[KEY_VARIABLE]) throw new RequestError(-32000, "API key is missing.");
    auth.signedIn = true;
    return {};
  }
  if (methodId === "browser-code" && options.has("auth-code")) {
    void transport.raw(Buffer.from(`Open ${CODE_ADDRESS} in your browser, then paste the code here:\n`));
    return new Promise(() => {});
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
