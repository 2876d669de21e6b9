// @vitest-environment node
// The session controller against the fake engine, behind a stand-in for the host commands.
import { mkdtempSync, realpathSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppState } from "./stores";
import { EXIT_TEXT, FAKE_ENGINE, type FakeHost } from "./testing/fake-host";
import { type Core, freshController, stateWhen, stubStorage } from "./testing/fresh-controller";

const TIMEOUT_TEXT = "The engine did not respond. Refresh the connection and try again.";

// Each test starts real engine processes; a loaded machine needs more than the default.
vi.setConfig({ testTimeout: 30_000 });

let host: FakeHost;
let core: Core;
let storage: Map<string, string>;

beforeEach(async () => {
  ({ host, core, storage } = await freshController());
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  host.uninstall();
});

function state(): AppState {
  return core.appStore.get();
}

function until(test: (state: AppState) => boolean): Promise<AppState> {
  return stateWhen(core, test);
}

function scenario(env: Record<string, string>): void {
  host.engineEnv = env;
}

/** What each engine process received, by start order: method (or "response") and id. */
function wireOf(engineIndex: number) {
  const pids = [...new Set(host.received().map((message) => message.pid))];
  return host
    .received()
    .filter((message) => message.pid === pids[engineIndex])
    .map(({ kind, id, method, params }) => ({ kind, id, method, params }));
}

describe("start-up and connect", () => {
  it("connects with the wire sequence of a new conversation", async () => {
    await core.startUp();

    expect(state()).toMatchObject({ status: "ready", account: "ok", sessionId: "session-1", title: "New chat", engine: FAKE_ENGINE, error: null });
    expect(state().settings.model?.current).toBe("fake-large");
    expect(state().sessions[0].sessionId).toBe("session-1");
    expect(core.discoveryStore.get()).toMatchObject({ loading: false, result: { suggestedWorkspace: host.workspace } });
    expect(host.commands.find((command) => command.cmd === "engine_start")?.args).toEqual({
      executable: null,
      cwd: host.workspace,
      closeToTray: null,
      events: { __corvaneChannel: expect.any(Number) },
    });
    expect(wireOf(0)).toEqual([
      {
        kind: "request",
        id: 0,
        method: "initialize",
        params: {
          protocolVersion: 1,
          clientInfo: { name: "corvane-desktop", version: "0.25.3", title: "Corvane Desktop" },
          clientCapabilities: { auth: { terminal: true }, _meta: { "terminal-auth": true } },
        },
      },
      { kind: "request", id: 1, method: "_corvane/account.status", params: { verify: false } },
      { kind: "request", id: 2, method: "session/new", params: { cwd: host.workspace, mcpServers: [] } },
      { kind: "request", id: 3, method: "session/list", params: { cwd: host.workspace } },
    ]);
  });

  it("reconnects to the same conversation, rebuilt from the new engine's replay", async () => {
    await core.startUp();
    await core.connect();

    const stops = host.commands.filter((command) => command.cmd === "engine_stop");
    expect(stops.map((command) => command.args)).toEqual([{ engineId: "1" }]);
    expect(wireOf(1).map(({ id, method, params }) => [id, method, params])).toEqual([
      [0, "initialize", expect.anything()],
      [1, "_corvane/account.status", { verify: false }],
      [2, "session/load", { sessionId: "session-1", cwd: host.workspace, mcpServers: [] }],
      [3, "session/list", { cwd: host.workspace }],
    ]);
    expect(state().messages).toEqual([
      { id: expect.any(String), role: "user", text: "Earlier question in session-1", status: "streaming" },
      { id: expect.any(String), role: "assistant", text: "Earlier answer in session-1", status: "streaming" },
    ]);
    // The old engine's end reaches the page late; it belongs to an older connection.
    await host.exitOf("1");
    expect(state()).toMatchObject({ status: "ready", error: null });
  });

  it("stops at the sign-in gate, and opens a new conversation after the sign-in", async () => {
    scenario({ FAKE_ENGINE_SCENARIO: "account-empty" });
    await core.startUp();
    expect(state()).toMatchObject({ status: "ready", account: "required", sessionId: null });
    expect(wireOf(0).map((message) => message.method)).toEqual(["initialize", "_corvane/account.status"]);

    await core.afterSignIn();
    expect(state()).toMatchObject({ status: "ready", account: "ok", sessionId: "session-1" });
    expect(
      wireOf(0)
        .map((message) => message.method)
        .slice(2),
    ).toEqual(["session/new", "session/list"]);
  });

  it("uses an engine without the account extension without a sign-in", async () => {
    scenario({ FAKE_ENGINE_SCENARIO: "no-extensions" });
    await core.startUp();
    expect(state()).toMatchObject({ status: "ready", account: "ok", sessionId: "session-1" });
  });

  it("only loads and discovers without a workspace", async () => {
    host.preferences = { executable: null, cwd: null, closeToTray: null };
    await core.startUp();
    expect(state()).toMatchObject({ status: "idle", preferences: host.preferences });
    expect(host.commands.map((command) => command.cmd)).toEqual(["preferences_load", "agent_load", "engine_discover"]);
    await core.connect();
    expect(state()).toMatchObject({ status: "idle", error: "Choose a project folder to get started." });
  });

  it.each<[string, (workspace: string) => string, string, string]>([
    ["an unreadable record", () => "{not json", "session/new", ""],
    ["a null record", () => "null", "session/new", ""],
    ["a record without a workspace", () => JSON.stringify({ sessionId: "past-2", draft: "half" }), "session/new", ""],
    ["a record of another workspace", () => JSON.stringify({ cwd: "/elsewhere", sessionId: "past-2", draft: "half" }), "session/new", ""],
    ["a record of this workspace", (workspace) => JSON.stringify({ cwd: workspace, sessionId: "past-2", draft: "half" }), "session/load", "half"],
  ])("consumes %s of a pending restart", async (_, record, opening, draft) => {
    storage.set(core.PENDING_RESTART_KEY, record(host.workspace));
    await core.startUp();
    expect(storage.has(core.PENDING_RESTART_KEY)).toBe(false);
    expect(state().status).toBe("ready");
    expect(wireOf(0)[2].method).toBe(opening);
    expect(core.composerDraft.get()).toBe(draft);
  });

  it("keeps the page's conversation and draft in session storage as they change", async () => {
    const session = stubStorage("sessionStorage");
    await core.startUp();
    core.composerDraft.set("half a thought");
    expect(JSON.parse(session.get(core.PENDING_RESTART_KEY) ?? "null")).toEqual({
      cwd: host.workspace,
      sessionId: "session-1",
      draft: "half a thought",
    });
  });

  it.each<[string, string, string, string]>([
    ["shown again after its web process ended", "#reloaded=ended", "session/load", "half"],
    ["loaded afresh", "", "session/new", ""],
  ])("restores the kept record only for a page %s", async (_, hash, opening, draft) => {
    stubStorage("sessionStorage").set(core.PENDING_RESTART_KEY, JSON.stringify({ cwd: host.workspace, sessionId: "past-2", draft: "half" }));
    vi.stubGlobal("location", { hash, pathname: "/index.html" });
    vi.stubGlobal("history", { replaceState: () => {} });
    await core.startUp();
    expect(wireOf(0)[2].method).toBe(opening);
    expect(core.composerDraft.get()).toBe(draft);
  });
});

describe("prompts and updates", () => {
  beforeEach(async () => {
    await core.startUp();
  });

  it("streams thoughts, tool calls and the reply into the transcript", async () => {
    await core.sendPrompt("Read it @fake:tool-call");
    expect(state()).toMatchObject({ busy: false, title: "Read it", error: null });
    expect(state().messages).toEqual([
      { id: expect.any(String), role: "user", text: "Read it @fake:tool-call" },
      { id: expect.any(String), role: "thought", text: 'Thinking about "Read it @fake:tool-call".', status: "complete" },
      { id: "tool:tool-1", role: "tool", title: "Read README.md", text: expect.any(String), status: "completed" },
      { id: expect.any(String), role: "assistant", text: "Echo: Read it @fake:tool-call", status: "complete" },
    ]);
    const tool = state().messages[2];
    expect(tool.text).toMatch(/^\[\n {2}\{\n {4}"/);
    expect(JSON.parse(tool.text)).toEqual([{ type: "content", content: { type: "text", text: "Read 3 lines." } }]);
    expect(host.written.find((message) => message.method === "session/prompt")?.params).toEqual({
      sessionId: "session-1",
      prompt: [{ type: "text", text: "Read it @fake:tool-call" }],
    });
  });

  it("sends nothing for a blank prompt", async () => {
    await core.sendPrompt(" \n ");
    expect(host.written.some((message) => message.method === "session/prompt")).toBe(false);
    expect(state().messages).toEqual([]);
  });

  it("answers a permission request with the option chosen", async () => {
    const turn = core.sendPrompt("Go @fake:permission");
    const [approval] = (await until((next) => next.approvals.length === 1)).approvals;
    expect(approval.request.toolCall.title).toBe("Run echo hello");

    core.answerPermission(approval.id, "not-offered");
    expect(state().approvals).toHaveLength(1);
    core.answerPermission(approval.id, "allow-once");
    expect(state().approvals).toEqual([]);
    await turn;

    expect(host.written.find((message) => message.method === undefined && "result" in message)?.result).toEqual({
      outcome: { outcome: "selected", optionId: "allow-once" },
    });
    expect(state().messages.find((message) => message.id === "tool:perm-1")?.status).toBe("completed");
    expect(state().messages.at(-1)?.text).toContain("Permission perm-1: selected allow-once.");
  });

  it("stops a turn: the engine gets session/cancel before the cancelled permission answers", async () => {
    const turn = core.sendPrompt("Go @fake:permission");
    await until((next) => next.approvals.length === 1);
    await core.cancelPrompt();
    expect(state().approvals).toEqual([]);
    await turn;
    await host.untilWritten("#");

    const cancel = host.written.findIndex((message) => message.method === "session/cancel");
    const answer = host.written.findIndex((message) => message.method === undefined && "result" in message);
    expect(host.written[cancel].params).toEqual({ sessionId: "session-1" });
    expect(host.written[answer].result).toEqual({ outcome: { outcome: "cancelled" } });
    expect(cancel).toBeLessThan(answer);
    expect(state()).toMatchObject({ busy: false, status: "ready" });
    // The stopped turn says so on its last message.
    expect(state().messages.at(-1)?.stopped).toBe(true);
  });

  it("marks a failed turn on its last message and keeps what came of it", async () => {
    await core.sendPrompt("Go @fake:prompt-error");
    expect(state().error).toContain("The model could not answer this prompt.");
    expect(state().messages.at(-1)).toMatchObject({ role: "assistant", failed: true });
    expect(state().messages.at(-1)?.text).toContain("Echo:");
    expect(state().messages.at(-1)?.stopped).toBeUndefined();
  });

  it("fails every waiting call with the exit text when the engine ends", async () => {
    const turn = core.sendPrompt("Go @fake:permission");
    await until((next) => next.approvals.length === 1);
    host.crash();
    await turn;
    expect(state()).toMatchObject({ status: "error", busy: false, changing: false, approvals: [], error: EXIT_TEXT });
    await expect(core.callExtension("providers.list")).rejects.toThrow("Connect the engine first.");
  });

  it("closes the connection with the host's text when a message is refused", async () => {
    await core.sendPrompt("x".repeat(16 * 1024 * 1024 + 1));
    expect(state()).toMatchObject({ busy: false, error: "Invalid ACP message." });
    await core.newChat();
    expect(state()).toMatchObject({ changing: false, error: "Invalid ACP message." });
    expect(host.written.at(-1)?.method).toBe("session/list");
  });

  it("shows a stop request that cannot be handed over within 15 s", async () => {
    const turn = core.sendPrompt("Go @fake:wait");
    await host.untilWritten("session/prompt");
    host.stall = (message) => message.includes('"session/cancel"');
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const cancelling = core.cancelPrompt();
    await host.untilWritten("session/cancel");
    vi.advanceTimersByTime(15_000);
    await cancelling;
    expect(state()).toMatchObject({ status: "error", busy: false, error: TIMEOUT_TEXT });
    void turn;
  });
});

describe("setting changes", () => {
  it("run one at a time, with a prompt waiting behind them", async () => {
    scenario({ FAKE_ENGINE_SCENARIO: "slow-settings", FAKE_ENGINE_DELAY_MS: "30" });
    await core.startUp();
    const changes = [core.applySetting("model", "fake-small"), core.applySetting("effort", "high")];
    await Promise.all([...changes, core.sendPrompt("after the changes")]);

    const from = host.timeline.indexOf("→ session/set_model#4");
    expect(host.timeline.slice(from, from + 5)).toEqual([
      "→ session/set_model#4",
      "← #4",
      "→ session/set_config_option#5",
      "← #5",
      "→ session/prompt#6",
    ]);
    expect(host.written.find((message) => message.method === "session/set_config_option")?.params).toEqual({
      sessionId: "session-1",
      configId: "reasoning_effort",
      value: "high",
    });
    const { settings } = state();
    expect([settings.model?.current, settings.modelIdentity?.model, settings.effort?.current, settings.mode?.current]).toEqual([
      "fake-small",
      "fake-small",
      "high",
      "ask",
    ]);
    expect(state()).toMatchObject({ changing: false, error: null });
  });

  it.each<[string, Record<string, string>, "model" | "effort" | "mode", string, string | null, string]>([
    ["a null mode answer as success", { FAKE_ENGINE_NULL_ON: "session/set_mode" }, "mode", "code", null, "code"],
    [
      "a null model answer as failure",
      { FAKE_ENGINE_NULL_ON: "session/set_model" },
      "model",
      "fake-small",
      "Could not change model: The engine did not apply the setting. Refresh and try again.",
      "fake-large",
    ],
    [
      "a refusal as failure",
      { FAKE_ENGINE_ERROR_ON: "session/set_config_option" },
      "effort",
      "high",
      "Could not change effort: Fake engine refused session/set_config_option.",
      "medium",
    ],
  ])("take %s", async (_, env, kind, value, error, current) => {
    scenario(env);
    await core.startUp();
    await core.applySetting(kind, value);
    expect(state()).toMatchObject({ status: "ready", changing: false, error });
    expect(state().settings[kind]?.current).toBe(current);
  });

  it("time out after 90 s, and the change queued behind finds the connection in error", async () => {
    scenario({ FAKE_ENGINE_HANG_ON: "session/set_model" });
    await core.startUp();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    core.applySetting("model", "fake-small");
    const queued = core.applySetting("mode", "code");
    await host.untilWritten("session/set_model");
    vi.advanceTimersByTime(90_000);
    await queued;
    expect(state()).toMatchObject({ status: "error", changing: false, error: `Could not change model: ${TIMEOUT_TEXT}` });
    expect(state().settings.model?.current).toBe("fake-large");
    expect(host.written.some((message) => message.method === "session/set_mode")).toBe(false);
  });
  it.each<[string, () => Promise<void>, string]>([
    ["opened", () => core.openSession("past-2"), "past-2"],
    ["created", () => core.newChat(), "session-2"],
  ])("asked for while a conversation is %s, wait for it and apply to it", async (_, change, opened) => {
    scenario({ FAKE_ENGINE_DELAY_ON: "session/load,session/new", FAKE_ENGINE_DELAY_MS: "300" });
    await core.startUp();
    await until((next) => next.sessions.length > 0);
    const changing = change();
    await host.untilWritten(opened === "past-2" ? "session/load" : "session/new");
    const applied = core.applySetting("model", "fake-small");
    await Promise.all([changing, applied]);
    const setModel = host.written.find((message) => message.method === "session/set_model");
    expect(setModel?.params).toEqual({ sessionId: opened, modelId: "fake-small" });
    // Sent only once the conversation is there.
    const opening = host.written.findLast((message) => message.method === "session/load" || message.method === "session/new");
    expect(host.timeline.indexOf(`← #${opening!.id}`)).toBeLessThan(host.timeline.indexOf(`→ session/set_model#${setModel!.id}`));
    expect(state()).toMatchObject({ sessionId: opened, changing: false, error: null });
    expect(state().settings.model?.current).toBe("fake-small");
  });
});

describe("conversations", () => {
  it("pages through the list with repeated items and a null last cursor", async () => {
    scenario({ FAKE_ENGINE_SCENARIO: "paged,list-repeat,list-null-cursor", FAKE_ENGINE_PAGE_SIZE: "3" });
    await core.startUp();
    expect(state().sessions).toHaveLength(3);
    while (state().cursor !== undefined) await core.listSessions(true);
    const ids = state().sessions.map((item) => item.sessionId);
    expect(ids).toEqual(["session-1", "past-1", "past-2", "past-3", "past-4", "past-5"]);
    expect(state().cursor).toBeUndefined();
    // The first page again replaces the list.
    await core.listSessions();
    expect(state().sessions.map((item) => item.sessionId)).toEqual(ids.slice(0, 3));
  });

  it("opens a listed conversation under its listed title, emptied before the replay and stored whole", async () => {
    await core.startUp();
    const seen: number[] = [];
    const stop = core.appStore.listen((next) => {
      if (next.sessionId === "past-1") seen.push(next.messages.length);
    });
    await core.openSession("past-1");
    stop();
    // Emptied first; the replay is stored whole, never a part of it.
    expect([...new Set(seen)]).toEqual([0, 4]);
    expect(state()).toMatchObject({ sessionId: "past-1", title: "Past conversation 1", changing: false, error: null });
    expect(state().messages.map((message) => message.role)).toEqual(["user", "thought", "assistant", "tool"]);
  });

  it("the last of quick choices opens: choices made while one opens are not dropped", async () => {
    await core.startUp();
    const first = core.openSession("past-1");
    const later = [core.openSession("past-2"), core.openSession("past-3")];
    await Promise.all([first, ...later]);
    expect(state()).toMatchObject({ sessionId: "past-3", title: "Past conversation 3", changing: false, error: null });
    const loads = host.written
      .filter((message) => message.method === "session/load")
      .map((message) => (message.params as { sessionId: string }).sessionId);
    expect(loads).toEqual(["past-1", "past-3"]);
  });

  it("puts the previous conversation back when opening fails", async () => {
    await core.startUp();
    await core.sendPrompt("keep me");
    const before = state();
    await core.openSession("missing-9");
    expect(state()).toMatchObject({
      sessionId: before.sessionId,
      title: before.title,
      messages: before.messages,
      changing: false,
      error: "Session not found: missing-9",
    });
  });

  it("starts a new conversation with a notice when a reconnect fails to load the conversation", async () => {
    await core.startUp();
    await core.sendPrompt("keep me too");
    const before = state().sessionId;
    scenario({ FAKE_ENGINE_ERROR_ON: "session/load" });
    await core.connect();
    expect(state()).toMatchObject({ status: "ready", messages: [], error: null, notice: core.RELOAD_FAILED_TEXT });
    // The new engine process was asked for a new conversation after the failed reopen.
    const asked = host
      .received()
      .filter((message) => message.kind === "request")
      .map((message) => message.method);
    expect(asked.slice(asked.lastIndexOf("initialize"))).toEqual([
      "initialize",
      "_corvane/account.status",
      "session/load",
      "session/new",
      "session/list",
    ]);
    expect(state().logs.at(-1)).toBe(`Could not reopen the conversation ${before}: Fake engine refused session/load.`);
    await core.newChat();
    expect(state()).toMatchObject({ status: "ready", error: null });
  });
});

describe("account check", () => {
  const answer = (json: string) => ({ FAKE_ENGINE_ACCOUNT_ANSWER: json });
  it.each<[string, Record<string, string>, boolean]>([
    ["true", answer("true"), true],
    ["a list", answer("[]"), true],
    ["a number", answer("3"), true],
    ["a text", answer('"yes"'), true],
    ["an empty object", answer("{}"), true],
    ["signed in", answer('{"required":true,"signedIn":true}'), false],
    ["not required", answer('{"required":false}'), false],
    ["null", { FAKE_ENGINE_NULL_ON: "_corvane/account.status" }, false],
  ])("reads an answer of %s", async (_, env, required) => {
    scenario(env);
    await core.startUp();
    expect(state().account).toBe(required ? "required" : "ok");
  });
});

describe("preferences and disconnect", () => {
  it("reconnects only when the workspace or the engine changed", async () => {
    await core.startUp();
    const starts = () => host.commands.filter((command) => command.cmd === "engine_start").length;

    await core.savePreferences({ ...host.preferences, closeToTray: false });
    await core.savePreferences({ ...host.preferences, executable: FAKE_ENGINE });
    expect(starts()).toBe(1);

    const other = realpathSync(mkdtempSync(join(tmpdir(), "corvane-other-")));
    const cleared = until((next) => next.status === "connecting");
    const saving = core.savePreferences({ executable: FAKE_ENGINE, cwd: other, closeToTray: false });
    expect(await cleared).toMatchObject({ sessionId: null, messages: [], sessions: [], title: "New chat", settings: {} });
    await expect(core.savePreferences({ cwd: "/x" })).rejects.toThrow("Wait for the current operation to finish.");
    await saving;
    expect(starts()).toBe(2);
    expect(host.preferences).toEqual({ executable: FAKE_ENGINE, cwd: other, closeToTray: false });
    expect(wireOf(1)[2]).toMatchObject({ method: "session/new", params: { cwd: other } });
  });

  it("refuses to disconnect during a turn, then keeps the conversation", async () => {
    await core.startUp();
    const turn = core.sendPrompt("Go @fake:permission");
    const [approval] = (await until((next) => next.approvals.length === 1)).approvals;
    await core.disconnect();
    expect(state().status).toBe("ready");

    core.answerPermission(approval.id, "reject-once");
    await turn;
    await core.disconnect();
    expect(state()).toMatchObject({ status: "idle", sessionId: "session-1", error: null });
    expect(state().messages.length).toBeGreaterThan(0);
    expect(host.commands).toContainEqual({ cmd: "engine_stop", args: { engineId: "1" } });
  });
});
