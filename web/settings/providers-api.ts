// Model providers as the engine lists them, and their device sign-in, through the engine's
// extension methods. Records are read defensively: a field missing or of the wrong type is
// given a neutral value, so one odd record never breaks the dialog.

import { callExtension } from "../state";

export interface Provider {
  id: string;
  name: string;
  description: string;
  /** A key or login is saved. */
  configured: boolean;
  /** Supports the device-code sign-in. */
  signIn: boolean;
  /** Takes an API key. */
  envVar: boolean;
}

export interface ProviderList {
  providers: Provider[];
  current?: string;
}

export interface ProviderFlow {
  flowId: string;
  userCode: string;
  verificationUrl: string;
}

const INCOMPLETE_FLOW_TEXT = "The engine sent an incomplete sign-in code. Try again.";

const text = (value: unknown): string => (typeof value === "string" ? value : "");

function readProvider(record: Record<string, unknown>): Provider {
  const id = text(record.id);
  return {
    id,
    name: text(record.name) || id,
    description: text(record.description),
    configured: Boolean(record.configured),
    signIn: Boolean(record.signIn),
    envVar: Boolean(record.envVar),
  };
}

/** The list answer: the records that are objects, in the answer's order, and `current` when it is a text. */
function readProviderList(answer: unknown): ProviderList {
  const { providers, current } = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const records = Array.isArray(providers) ? providers : [];
  return {
    providers: records
      .filter((record): record is Record<string, unknown> => typeof record === "object" && record !== null)
      .map(readProvider),
    ...(typeof current === "string" ? { current } : {}),
  };
}

export const providerApi = {
  list: async () => readProviderList(await callExtension("providers.list", {})),
  set: (providerId: string, apiKey: string) => callExtension("providers.set", { providerId, apiKey }),
  /** A start answer without its three texts fails, after cancelling the flow it may have opened. */
  startFlow: async (providerId: string): Promise<ProviderFlow> => {
    const answer = await callExtension("oauth.start", { providerId });
    const { flowId, userCode, verificationUrl } = (
      typeof answer === "object" && answer !== null ? answer : {}
    ) as Partial<ProviderFlow>;
    if (typeof flowId !== "string" || typeof userCode !== "string" || typeof verificationUrl !== "string") {
      if (typeof flowId === "string") void providerApi.cancelFlow(flowId);
      throw new Error(INCOMPLETE_FLOW_TEXT);
    }
    return { flowId, userCode, verificationUrl };
  },
  pollFlow: (flowId: string) => callExtension("oauth.poll", { flowId }),
  /** Its answer and any failure are of no interest. */
  cancelFlow: (flowId: string): Promise<void> =>
    callExtension("oauth.cancel", { flowId }).then(
      () => {},
      () => {},
    ),
};

export type ProviderApi = typeof providerApi;
