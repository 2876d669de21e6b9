// @vitest-environment node
// The session controller against agents that are not the Corvane engine: the fake engine's
// plain ACP agent switches, behind a stand-in for the host commands.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppState } from "./stores";
import type { FakeHost } from "./testing/fake-host";
import { type Core, freshController, stateWhen } from "./testing/fresh-controller";

vi.setConfig({ testTimeout: 30_000 });

let host: FakeHost;
let core: Core;

beforeEach(async () => {
  ({ host, core } = await freshController());
});

afterEach(() => {
  vi.unstubAllGlobals();
  host.uninstall();
});

function state(): AppState {
  return core.appStore.get();
}

function until(test: (state: AppState) => boolean): Promise<AppState> {
  return stateWhen(core, test);
}

/** The methods each engine process was asked, by start order, up to its first prompt. */
function untilPrompt(methods: string[]): string[] {
  const prompt = methods.indexOf("session/prompt");
  return prompt < 0 ? methods : methods.slice(0, prompt + 1);
}

/** The methods each engine process was asked, by start order. */
function methodsOf(engineIndex: number): string[] {
  const pids = [...new Set(host.received().map((message) => message.pid))];
  return host
    .received()
    .filter((message) => message.pid === pids[engineIndex] && message.kind === "request")
    .map((message) => message.method!);
}

async function turn(text: string): Promise<void> {
  await core.sendPrompt(text);
  await until((now) => !now.busy);
}

describe("a plain agent: connect, a turn, reconnect, a turn", () => {
  const rows = [
    {
      scenario: "no-list",
      // Asked once per connection; "not offered" then keeps the list of this client.
      wire: ["initialize", "_corvane/account.status", "session/new", "session/list", "session/prompt"],
      rewire: ["initialize", "_corvane/account.status", "session/load", "session/list", "session/prompt"],
      sessions: 1,
    },
    {
      scenario: "no-load",
      wire: ["initialize", "_corvane/account.status", "session/new", "session/list", "session/prompt"],
      rewire: ["initialize", "_corvane/account.status", "session/new", "session/list", "session/prompt"],
      notice: "This agent cannot reopen your last conversation, so a new one was started.",
    },
    {
      scenario: "no-list,no-load",
      wire: ["initialize", "_corvane/account.status", "session/new", "session/list", "session/prompt"],
      rewire: ["initialize", "_corvane/account.status", "session/new", "session/list", "session/prompt"],
      notice: "This agent cannot reopen your last conversation, so a new one was started.",
      sessions: 2,
    },
  ];

  it.each(rows)("$scenario", async ({ scenario, wire, rewire, notice, sessions }) => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: scenario };
    await core.startUp();
    await turn("one");
    const first = state().sessionId;
    await core.connect();
    await turn("two");

    expect(state()).toMatchObject({ status: "ready", error: null, notice: notice ?? null });
    // The list after a turn is asked without waiting: only what came before is certain.
    expect(untilPrompt(methodsOf(0))).toEqual(wire);
    expect(untilPrompt(methodsOf(1))).toEqual(rewire);
    if (notice) expect(state().sessionId).not.toBe(first);
    if (sessions !== undefined) {
      expect(state().sessions.map((item) => item.sessionId)).toHaveLength(sessions);
      expect(state().sessions.every((item) => item.cannotReopen === (scenario.includes("no-load") ? true : undefined))).toBe(true);
    }
  });
});

describe("the agent's own sign-in", () => {
  it("offers the agent's methods, shows a failure with its details, then signs in and opens the conversation", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "auth-required" };
    await core.startUp();
    expect(state()).toMatchObject({ status: "ready", sessionId: null, error: null });
    expect(state().signIn?.methods.map((method) => method.methodId)).toEqual(["agent-login", "api-key"]);

    await core.authenticate("api-key");
    expect(state().signIn).toEqual({ methods: state().signIn!.methods, error: "No API key is set. PLAIN_AGENT_API_KEY is empty." });

    await core.authenticate("not-offered");
    await core.authenticate("agent-login");
    expect(state()).toMatchObject({ signIn: null, status: "ready", changing: false, error: null });
    expect(state().sessionId).toMatch(/^session-/);
    expect(methodsOf(0).slice(2)).toEqual(["session/new", "authenticate", "authenticate", "session/new", "session/list"]);
  });
});

describe("settings given only as config options", () => {
  it("drive the model and effort pickers, and a pick goes through session/set_config_option", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "config-options" };
    await core.startUp();
    expect(state().settings.model).toMatchObject({ current: "fake-large", configId: "model" });
    expect(state().settings.effort).toMatchObject({ current: "medium", configId: "thinking" });
    expect(state().settings.effort?.options.map((option) => option.id)).toEqual(["low", "medium", "high"]);

    await core.applySetting("model", "fake-small");
    await core.applySetting("effort", "high");
    expect(state()).toMatchObject({ error: null, settings: { model: { current: "fake-small" }, effort: { current: "high" } } });
    const changes = host.received().filter((message) => message.method === "session/set_config_option");
    expect(changes.map((message) => message.params)).toEqual([
      { sessionId: state().sessionId, configId: "model", value: "fake-small" },
      { sessionId: state().sessionId, configId: "thinking", value: "high" },
    ]);
  });
});

describe("tool call ids used again in a later turn", () => {
  it("start a new card, and each turn's reply is its own message", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "reused-tool-ids" };
    await core.startUp();
    await turn("one");
    await turn("two");
    const tools = state().messages.filter((message) => message.role === "tool");
    expect(tools).toHaveLength(2);
    expect(new Set(state().messages.map((message) => message.id)).size).toBe(state().messages.length);
    expect(tools.map((tool) => tool.status)).toEqual(["completed", "completed"]);
    const replies = state()
      .messages.filter((message) => message.role === "assistant")
      .map((message) => message.text);
    expect(replies).toEqual(["Turn 1: looking first. ", "Echo: one", "Turn 2: looking first. ", "Echo: two"]);
  });
});

describe("extensions the engine does not offer", () => {
  it.each([
    ["workspace", { path: "/api/mcp/servers" }, "The connected engine does not offer MCP server management."],
    ["workspace", { path: "/api/mcp/bittensor" }, "The connected engine does not offer the Bittensor MCP connection."],
    ["workspace", { path: "/api/cron/jobs" }, "The connected engine does not offer scheduled jobs."],
    ["workspace", { path: "/api/gateway/restart", method: "POST" }, "The connected engine does not offer messaging platforms."],
    ["providers.list", {}, "The connected engine does not offer model provider set-up."],
    ["something.else", {}, "The connected engine does not offer this feature."],
  ])("%s %j fails with a plain text of ours", async (name, params, text) => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "no-extensions" };
    await core.startUp();
    await expect(core.callExtension(name, params)).rejects.toThrow(new core.NotOfferedError(text));
    expect(core.isNotOfferedText(text)).toBe(true);
    expect(state()).toMatchObject({ status: "ready", agent: { offersExtensions: false } });
  });
});

describe("another agent, chosen as a command", () => {
  beforeEach(async () => {
    const { FAKE_ENGINE } = await import("./testing/fake-host");
    host.agentChoice = { kind: "command", name: "Fake Agent", command: FAKE_ENGINE, args: ["acp"], env: [] };
  });

  const requests = () =>
    host
      .received()
      .filter((message) => message.kind === "request")
      .map((message) => message.method!);

  it("is never asked the product's extensions, and the pages' features say it does not offer them", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "not-corvane" };
    await core.startUp();
    expect(state()).toMatchObject({ status: "ready", error: null, agentChoice: { kind: "command" } });
    await expect(core.callExtension("workspace", { path: "/api/mcp/servers" })).rejects.toThrow(core.NotOfferedError);
    expect(requests()).toEqual(["initialize", "session/new", "session/list"]);
    expect(core.chosenAgentName()).toBe("Fake Agent");
  });

  it("signs in with a key: kept by the host, the agent restarted with it, then the method runs", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "not-corvane,auth-env" };
    await core.startUp();
    expect(state().signIn?.methods).toMatchObject([{ methodId: "env-key", kind: "env_var", variable: "FAKE_AGENT_API_KEY" }]);
    await core.signInWithKey("env-key", "k-123", core.connect);
    await until((now) => now.sessionId !== null);
    expect(state()).toMatchObject({ signIn: null, status: "ready", error: null, notice: null });
    expect(host.secretStore?.get("FAKE_AGENT_API_KEY")).toBe("k-123");
    // The page keeps no value: the saved choice lists the variable only.
    expect(state().agentChoice.env).toEqual([{ name: "FAKE_AGENT_API_KEY", secret: true, kept: true }]);
    expect(JSON.stringify(state())).not.toContain("k-123");
    expect(requests().slice(-4)).toEqual(["initialize", "session/new", "authenticate", "session/new"]);
  });

  it("says so when there is no secret store, and keeps the key for the session", async () => {
    host.secretStore = null;
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "not-corvane,auth-env" };
    await core.startUp();
    await core.signInWithKey("env-key", "k-456", core.connect);
    await until((now) => now.sessionId !== null && now.notice !== null);
    expect(state().notice).toBe(
      "The desktop’s secret store cannot keep FAKE_AGENT_API_KEY (no secret service), so it is kept for this session only.",
    );
  });

  it("shows the address the agent printed, and a cancel starts it afresh with the card usable", async () => {
    host.engineEnv = { FAKE_ENGINE_SCENARIO: "not-corvane,auth-code" };
    await core.startUp();
    void core.authenticate("browser-code");
    await until((now) => now.agentLink !== null);
    expect(state().agentLink).toBe("https://login.fake-agent.test/device?code=FAKE-CODE");
    expect(state().logs).toContain("Open https://login.fake-agent.test/device?code=FAKE-CODE in your browser, then paste the code here:");
    await core.cancelSignIn(core.connect);
    await until((now) => now.signIn !== null && now.signIn.pending === undefined && now.status === "ready");
    // The printed line was never answered: the agent would have read an answer as its code.
    expect(host.written.filter((message) => message.id === null)).toEqual([]);
    const pids = new Set(host.received().map((message) => message.pid));
    expect(pids.size).toBe(2);
  });
});
