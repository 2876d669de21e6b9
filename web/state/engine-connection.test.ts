// @vitest-environment node
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { afterEach, describe, expect, it, vi } from "vitest";
import { BATCH_CLOSE_TEXT, EngineConnection, EngineTimeoutError, type EngineHandlers } from "./engine-connection";
import { ScriptedHost } from "./testing/scripted-host";

const EXIT_TEXT = "The engine disconnected. Refresh to reconnect your chat.";

function handlers() {
  return {
    log: vi.fn(),
    exit: vi.fn(),
    update: vi.fn(),
    permission: vi.fn(async () => ({ outcome: { outcome: "cancelled" as const } })),
    text: vi.fn(),
  } satisfies EngineHandlers;
}

async function connected(host = new ScriptedHost(), engineHandlers = handlers()) {
  const connection = await EngineConnection.start({ cwd: "/work/project" }, engineHandlers, host);
  return { host, connection, handlers: engineHandlers };
}

/** A request the engine never answers. */
function unanswered(connection: EngineConnection, method = "session/list") {
  return connection.call(connection.agent.request(method, { cwd: connection.info.cwd }));
}

afterEach(() => {
  vi.useRealTimers();
});

describe("start", () => {
  it("sends initialize as request 0 with the client's identity, again on every start", async () => {
    for (let start = 0; start < 2; start++) {
      const { host, connection } = await connected();
      expect(connection.info).toEqual(host.launch);
      expect(host.written).toEqual([
        {
          jsonrpc: "2.0",
          id: 0,
          method: "initialize",
          params: {
            protocolVersion: 1,
            clientInfo: { name: "corvane-desktop", version: "0.25.3", title: "Corvane Desktop" },
            clientCapabilities: { auth: { terminal: true }, _meta: { "terminal-auth": true } },
          },
        },
      ]);
    }
  });

  it("handles the lines relayed before the engine id was known, ahead of initialize", async () => {
    const host = new ScriptedHost();
    const update = { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "early" } };
    host.beforeLaunch = () => {
      host.emit("stderr", "booting");
      host.stdout({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "s1", update } });
      host.emit("stderr", "another engine", "6");
    };
    const { handlers: seen } = await connected(host);
    expect(seen.log.mock.calls).toEqual([["booting"]]);
    expect(seen.update).toHaveBeenCalledWith("s1", update);
  });

  it.each([
    ["the engine ends", (host: ScriptedHost) => host.exit(), EXIT_TEXT],
    ["the engine refuses", (host: ScriptedHost) => host.stdout({ jsonrpc: "2.0", id: 0, error: { code: -32603, message: "No init" } }), "No init"],
  ])("fails and stops the engine when %s before answering initialize", async (_, act, text) => {
    const host = new ScriptedHost();
    host.replies = {};
    const started = EngineConnection.start({ cwd: "/w" }, handlers(), host);
    await host.request("initialize");
    act(host);
    await expect(started).rejects.toThrow(text);
    expect(host.stopped).toEqual([host.launch.engineId]);
  });

  it("gives up on initialize after 30 s and stops the engine", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const host = new ScriptedHost();
    host.replies = {};
    const started = EngineConnection.start({ cwd: "/w" }, handlers(), host);
    const failure = started.catch((error: unknown) => error);
    await host.request("initialize");
    vi.advanceTimersByTime(29_999);
    expect(host.stopped).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(await failure).toBeInstanceOf(EngineTimeoutError);
    expect(((await failure) as Error).message).toBe("The engine did not respond. Refresh the connection and try again.");
    expect(host.stopped).toEqual([host.launch.engineId]);
  });
});

describe("control", () => {
  it("times out after 90 s without cancelling on the wire, and the connection stays usable", async () => {
    const { host, connection } = await connected();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const listing = connection.control(connection.agent.request("session/list", { cwd: "/w" })).catch((e: unknown) => e);
    const request = await host.request("session/list");
    vi.advanceTimersByTime(90_000);
    expect(await listing).toBeInstanceOf(EngineTimeoutError);

    host.stdout({ jsonrpc: "2.0", id: request.id, result: { sessions: [] } });
    host.replies["session/new"] = () => ({ sessionId: "s2" });
    await expect(connection.control(connection.agent.request("session/new", { cwd: "/w", mcpServers: [] }))).resolves.toEqual({
      sessionId: "s2",
    });
    expect(host.written.map((message) => message.method ?? message.id)).toEqual(["initialize", "session/list", "session/new"]);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("answered calls", () => {
  // A full collection now: WeakRef targets stay alive until the job that read them ends.
  async function collectGarbage() {
    setFlagsFromString("--expose-gc");
    const gc = runInNewContext("gc") as () => void;
    await new Promise((resolve) => setTimeout(resolve, 0));
    gc();
  }

  it.each([
    ["call", (connection: EngineConnection) => connection.call(connection.agent.request("session/list", { cwd: "/w" }))],
    ["control", (connection: EngineConnection) => connection.control(connection.agent.request("session/list", { cwd: "/w" }))],
  ])("are not kept by the connection (%s): their answers can be collected while it lives", async (_, ask) => {
    const { host, connection } = await connected();
    host.replies["session/list"] = () => ({ sessions: [{ sessionId: "s1", cwd: "/w", title: "x".repeat(10_000) }] });
    const answers: WeakRef<object>[] = [];
    for (let call = 0; call < 3; call++) answers.push(new WeakRef((await ask(connection)) as object));
    // The reading side holds on to the last message it read: one more answer comes after those watched.
    await connection.agent.request("session/list", { cwd: "/w" });
    await collectGarbage();
    expect(answers.filter((answer) => answer.deref() !== undefined)).toHaveLength(0);
    // The engine's end still fails a call made afterwards.
    host.exit();
    await expect(unanswered(connection)).rejects.toThrow(EXIT_TEXT);
  });
});

describe("extension", () => {
  it.each([
    [undefined, { signedIn: true }, { signedIn: true }],
    [{ verify: false }, null, null],
    [{}, { error: null }, { error: null }],
    [{}, { error: { code: 1 } }, { error: { code: 1 } }],
  ])("sends %j as params and resolves with %j", async (params, result, expected) => {
    const { host, connection } = await connected();
    host.replies["_corvane/account.status"] = () => result;
    await expect(connection.extension("account.status", params)).resolves.toEqual(expected);
    expect((await host.request("_corvane/account.status")).params).toEqual(params ?? {});
  });

  it.each([["Not signed in"], [""]])("fails with a text error %j of the result", async (text) => {
    const { host, connection } = await connected();
    host.replies["_corvane/providers.list"] = () => ({ error: text });
    const failure = await connection.extension("providers.list").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
  });
});

describe("what the client answers on its own", () => {
  it.each([
    ["fs/write_text_file", { sessionId: "s", path: "/w/a", content: "x" }, { result: {} }],
    ["terminal/release", { sessionId: "s", terminalId: "t" }, { result: {} }],
    ["terminal/kill", { sessionId: "s", terminalId: "t" }, { result: {} }],
    ["fs/read_text_file", { sessionId: "s", path: "/w/a" }, { result: null }],
    ["terminal/create", { sessionId: "s", command: "ls" }, { result: null }],
    ["terminal/output", { sessionId: "s", terminalId: "t" }, { result: null }],
    ["terminal/wait_for_exit", { sessionId: "s", terminalId: "t" }, { result: null }],
    ["_corvane/ping", {}, { error: { code: -32601, message: '"Method not found": _corvane/ping', data: { method: "_corvane/ping" } } }],
  ])("answers %s", async (method, params, answer) => {
    const { host } = await connected();
    host.stdout({ jsonrpc: "2.0", id: "e1", method, params });
    expect(await host.response("e1")).toEqual({ jsonrpc: "2.0", id: "e1", ...answer });
  });

  it("skips blank lines, hands on lines that are not messages unanswered and ignores unknown response ids", async () => {
    const { host, connection, handlers: seen } = await connected();
    const lines = ["", "   ", "{not json", "5", "Open https://example.test/code to sign in", JSON.stringify({ jsonrpc: "2.0", id: 99, result: {} })];
    for (const line of lines) host.stdout(line);
    host.replies["session/list"] = () => ({ sessions: [] });
    await expect(unanswered(connection)).resolves.toEqual({ sessions: [] });
    // An agent may read whatever it is sent as its input (a sign-in code, say): nothing goes back.
    expect(host.written.filter((message) => message.id === null)).toEqual([]);
    expect(seen.text.mock.calls).toEqual([["{not json"], ["5"], ["Open https://example.test/code to sign in"]]);
  });
});

describe("closing", () => {
  it("fails waiting and later calls with the exit text, and tells the controller once", async () => {
    const { host, connection, handlers: seen } = await connected();
    const waiting = unanswered(connection);
    await host.request("session/list");
    host.exit();
    host.exit();
    host.emit("stderr", "late diagnostics");
    await expect(waiting).rejects.toThrow(EXIT_TEXT);
    await expect(unanswered(connection, "session/new")).rejects.toThrow();
    expect(seen.exit.mock.calls).toEqual([[EXIT_TEXT]]);
    expect(seen.log).not.toHaveBeenCalled();
  });

  it("closes on a batch without answering it, after the lines before it", async () => {
    const { host, connection, handlers: seen } = await connected();
    const waiting = unanswered(connection);
    await host.request("session/list");
    const update = { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "last words" } };
    // The first line goes straight to the waiting reader; the second still waits in the queue.
    host.stdout({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "s1", update } });
    host.stdout({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "s2", update } });
    host.stdout(" [] ");
    await expect(waiting).rejects.toThrow(BATCH_CLOSE_TEXT);
    await expect(unanswered(connection, "session/new")).rejects.toThrow(BATCH_CLOSE_TEXT);
    expect(seen.update.mock.calls).toEqual([
      ["s1", update],
      ["s2", update],
    ]);
    expect(host.written.map((message) => message.method)).toEqual(["initialize", "session/list"]);
    host.exit();
    expect(seen.exit).not.toHaveBeenCalled();
  });

  it("closes with the host's text when a write is refused", async () => {
    const { host, connection } = await connected();
    const waiting = unanswered(connection);
    await host.request("session/list");
    host.refusal = (message) => (message.length > 1000 ? "Invalid ACP message." : undefined);
    const prompt = connection.call(
      connection.agent.request("session/prompt", { sessionId: "s1", prompt: [{ type: "text", text: "x".repeat(2000) }] }),
    );
    await expect(prompt).rejects.toThrow("Invalid ACP message.");
    await expect(waiting).rejects.toThrow("Invalid ACP message.");
    await expect(connection.agent.notify("session/cancel", { sessionId: "s1" })).rejects.toThrow("Invalid ACP message.");
    expect(host.written.map((message) => message.method)).toEqual(["initialize", "session/list"]);
  });

  it("closes on dispose and stops the engine", async () => {
    const { host, connection, handlers: seen } = await connected();
    const waiting = unanswered(connection);
    await connection.dispose();
    await expect(waiting).rejects.toThrow("ACP connection closed");
    host.exit();
    expect(seen.exit).not.toHaveBeenCalled();
    expect(host.stopped).toEqual([host.launch.engineId]);
  });
});
