// What the Bittensor card says about the engine's Bittensor MCP connection.

import { fieldText, type EngineRecord } from "./engine-fields";

export interface BittensorStatusText {
  title: string;
  detail: string;
  action?: { label: string; replace: boolean };
}

/** Title, detail and action for the last status read (null when none), tested in this order. */
export function describeBittensorStatus(status: EngineRecord | null, failed: boolean): BittensorStatusText {
  if (status) {
    // An empty or non-text address names nobody.
    const account = fieldText(status, "email") || "your account";
    if (status.signed_in && status.configured) {
      return {
        title: "Bittensor MCP · connected",
        detail: `Connected with ${account}. New agent sessions load its research tools.`,
        action: { label: "Reconnect", replace: true },
      };
    }
    if (status.signed_in) {
      return {
        title: "Bittensor MCP",
        detail: `Signed in as ${account}. Connect in one step; a personal token is created for this device and stored securely.`,
        action: { label: "Connect Bittensor MCP", replace: false },
      };
    }
    return {
      title: "Bittensor MCP",
      detail:
        "Research the chain, GitHub, Discord history, models and compute from your agent. Sign in to your Corvane account first: run corvane login in a terminal.",
    };
  }
  if (failed) {
    return {
      title: "Bittensor MCP",
      detail: "This engine cannot report the Bittensor MCP connection. Update Corvane, then reopen this page.",
    };
  }
  return { title: "Bittensor MCP", detail: "Checking your Corvane account…" };
}
