import { describe, expect, it } from "vitest";
import { describeBittensorStatus } from "./bittensor-status";

describe("describeBittensorStatus", () => {
  it.each([
    [
      "signed in and configured",
      { signed_in: true, configured: true, email: "me@example.com" },
      false,
      "Bittensor MCP · connected",
      "Connected with me@example.com. New agent sessions load its research tools.",
      { label: "Reconnect", replace: true },
    ],
    [
      "signed in, not configured, no email",
      { signed_in: true, configured: false },
      false,
      "Bittensor MCP",
      "Signed in as your account. Connect in one step; a personal token is created for this device and stored securely.",
      { label: "Connect Bittensor MCP", replace: false },
    ],
    [
      "an email of null",
      { signed_in: true, configured: true, email: null },
      true,
      "Bittensor MCP · connected",
      "Connected with your account. New agent sessions load its research tools.",
      { label: "Reconnect", replace: true },
    ],
    [
      "not signed in, although configured",
      { signed_in: false, configured: true, email: "me@example.com" },
      false,
      "Bittensor MCP",
      "Research the chain, GitHub, Discord history, models and compute from your agent. Sign in to your Corvane account first: run corvane login in a terminal.",
      undefined,
    ],
    [
      "no status after a failed read",
      null,
      true,
      "Bittensor MCP",
      "This engine cannot report the Bittensor MCP connection. Update Corvane, then reopen this page.",
      undefined,
    ],
    ["no status yet", null, false, "Bittensor MCP", "Checking your Corvane account…", undefined],
  ])("%s", (_, status, failed, title, detail, action) => {
    expect(describeBittensorStatus(status, failed)).toEqual({ title, detail, ...(action ? { action } : {}) });
  });
});
