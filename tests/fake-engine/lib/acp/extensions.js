// The product's extension methods ("_corvane/" + name): the account gate and
// sign-in, model providers and their device sign-in, the dashboard API through
// `workspace`, and an echo of the params for every other name.

import { existsSync } from "node:fs";
import { RequestError } from "@agentclientprotocol/sdk";
import { options } from "../options.js";
import { never } from "./guard.js";
import { createProfileState } from "./profile-state.js";
import { createWorkspace } from "./workspace.js";

export const EXTENSION_PREFIX = "_corvane/";

/** Answers from a list in turn; the last one repeats. */
function sequence(items) {
  let index = 0;
  return () => items[Math.min(index++, items.length - 1)];
}

function accountStatus(account, params) {
  const verified = params?.verify === true;
  if (options.accountAnswer !== "") return JSON.parse(options.accountAnswer);
  if (options.has("account-empty")) return {};
  if (options.has("account-not-required")) return { required: false, signedIn: false, verified };
  if (options.has("signed-out") && !account.signedIn) return { required: true, signedIn: false, verified };
  return { required: true, signedIn: true, email: "tester@example.invalid", verified };
}

const SPARSE_PROVIDERS = [
  { id: "bare" },
  null,
  { name: 7, signIn: 1 },
  "not a record",
  { id: "<b>markup</b>", name: "<img src=x onerror=alert(1)>", envVar: true },
];

export function createExtensions() {
  const profile = createProfileState();
  const account = { signedIn: profile.signedIn, deviceCode: null, nextPoll: sequence(options.loginPoll), logins: 0 };
  const providers = [
    { id: "alpha", name: "Alpha", description: "Models behind an API key", configured: true, signIn: false, envVar: "ALPHA_API_KEY" },
    { id: "beta", name: "Beta", description: "Models behind a device sign-in", configured: false, signIn: true, envVar: null },
  ];
  for (const provider of providers) if (profile.configured.includes(provider.id)) provider.configured = true;
  let currentProvider = profile.currentProvider ?? "alpha";
  const saveProviders = () => {
    profile.currentProvider = currentProvider;
    profile.configured = providers.filter((p) => p.configured).map((p) => p.id);
    profile.save();
  };
  const flows = new Map();
  let flowCounter = 0;
  const workspace = createWorkspace();

  const handlers = {
    "account.status": (params) => accountStatus(account, params),
    "account.login.start": () => {
      if (options.has("login-incomplete")) return { userCode: "FAKE-0000", verificationUrl: "https://example.invalid/device", interval: "1" };
      account.logins += 1;
      account.deviceCode = `device-${account.logins}`;
      account.nextPoll = sequence(options.loginPoll);
      return {
        userCode: `FAKE-${1000 + account.logins}`,
        verificationUrl: "https://example.invalid/device",
        deviceCode: account.deviceCode,
        expiresIn: options.loginExpiresIn,
        interval: options.loginInterval,
      };
    },
    "account.login.poll": (params) => {
      if (!account.deviceCode || params?.deviceCode !== account.deviceCode) return { status: "expired" };
      // The person approves in the browser when the test creates the file.
      const status = options.loginApproveFile ? (existsSync(options.loginApproveFile) ? "approved" : "pending") : account.nextPoll();
      if (status === "fail") return { status: "pending", error: "The account service did not answer." };
      if (status === "approved") {
        account.signedIn = true;
        profile.signedIn = true;
        profile.save();
      }
      return { status };
    },
    "providers.list": () =>
      options.has("providers-sparse")
        ? { providers: SPARSE_PROVIDERS, current: 5 }
        : { providers: providers.map((p) => ({ ...p })), current: currentProvider },
    "providers.set": (params) => {
      const provider = providers.find((p) => p.id === params?.providerId);
      if (!provider) return { error: `Unknown provider: ${params?.providerId}` };
      if (typeof params.apiKey === "string" && params.apiKey !== "") provider.configured = true;
      currentProvider = provider.id;
      saveProviders();
      return { ok: true, providerId: provider.id };
    },
    "oauth.start": (params) => {
      const provider = providers.find((p) => p.id === params?.providerId);
      if (!provider) return { error: `Unknown provider: ${params?.providerId}` };
      flowCounter += 1;
      const flowId = `flow-${flowCounter}`;
      flows.set(flowId, { provider, nextPoll: sequence(options.oauthPoll), cancelled: false });
      return { flowId, userCode: `BETA-${2000 + flowCounter}`, verificationUrl: "https://example.invalid/oauth/device" };
    },
    "oauth.poll": (params) => {
      const flow = flows.get(params?.flowId);
      if (!flow) return { status: "failed", error: `Unknown sign-in flow: ${params?.flowId}` };
      if (flow.cancelled) return { status: "cancelled" };
      const status = flow.nextPoll();
      if (status === "fail") return { status: "failed", error: "The provider refused the sign-in." };
      if (status === "done") {
        flow.provider.configured = true;
        currentProvider = flow.provider.id;
        saveProviders();
      }
      return { status };
    },
    "oauth.cancel": (params) => {
      const flow = flows.get(params?.flowId);
      if (flow) flow.cancelled = true;
      return { ok: true };
    },
    workspace: (params) => workspace(params ?? {}),
  };

  /** Answers one extension request; `name` is the method without the prefix. */
  return async function handle(name, params, signal) {
    if (name !== "account.status") {
      if (options.has("ext-hang")) await never(signal);
      if (options.has("ext-error")) throw new RequestError(options.errorCode, `Fake engine: ${name} failed.`);
      if (options.has("ext-error-field")) return { error: `Fake engine: ${name} failed.` };
    }
    const handler = handlers[name];
    // Any other name gets its params back unchanged.
    return handler ? handler(params) : (params ?? null);
  };
}
