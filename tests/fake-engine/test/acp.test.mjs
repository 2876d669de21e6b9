// The fake engine's protocol session, driven through the protocol library's client side.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { Readable, Writable } from "node:stream";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { client, ndJsonStream } from "@agentclientprotocol/sdk";

const ENGINE = fileURLToPath(new URL("../corvane", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "fake-engine-acp-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

/** Starts `corvane acp` and connects a client that records updates and answers permissions. */
function startEngine(env = {}, { permissionAnswer = "allow-once" } = {}) {
  const child = spawn(ENGINE, ["acp"], { cwd: scratch, env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "pipe"] });
  const updates = [];
  const permissions = [];
  const listeners = new Set();
  const app = client()
    .onNotification("session/update", (ctx) => {
      updates.push(ctx.params);
      for (const listener of listeners) listener(ctx.params);
    })
    .onRequest("session/request_permission", (ctx) => {
      permissions.push(ctx.params);
      return { outcome: { outcome: "selected", optionId: permissionAnswer } };
    });
  const connection = app.connect(ndJsonStream(Writable.toWeb(child.stdin), Readable.toWeb(child.stdout)));
  const exited = new Promise((resolve) => child.once("exit", (code) => resolve(code)));
  return {
    rpc: connection.agent,
    updates,
    permissions,
    /** Resolves with the first update that satisfies `predicate` (past or future). */
    waitForUpdate(predicate) {
      const seen = updates.find(predicate);
      if (seen) return Promise.resolve(seen);
      return new Promise((resolve) => {
        const listener = (update) => {
          if (predicate(update)) {
            listeners.delete(listener);
            resolve(update);
          }
        };
        listeners.add(listener);
      });
    },
    async stop() {
      connection.close();
      child.stdin.end();
      return exited;
    },
  };
}

const INIT = {
  protocolVersion: 1,
  clientInfo: { name: "corvane-desktop", version: "0.25.3", title: "Corvane Desktop" },
  clientCapabilities: {},
};

function textOf(updates, kind) {
  return updates
    .filter((u) => u.update.sessionUpdate === kind)
    .map((u) => u.update.content.text)
    .join("");
}

describe("protocol session", () => {
  test("initialize, account gate, new session and one streamed prompt", async () => {
    const log = join(scratch, "wire.log");
    const engine = startEngine({ FAKE_ENGINE_LOG: log });
    const init = await engine.rpc.request("initialize", INIT);
    assert.equal(init.protocolVersion, 1);

    const account = await engine.rpc.request("_corvane/account.status", { verify: false });
    assert.equal(account.required, true);
    assert.equal(account.signedIn, true);

    const created = await engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    assert.match(created.sessionId, /^session-\d+$/);
    assert.equal(created.models.currentModelId, "fake-large");
    assert.ok(created.models.availableModels.length >= 2);
    assert.equal(created.modes.currentModeId, "ask");
    assert.equal(created._meta.corvane.reasoningEffort.configId, "reasoning_effort");
    assert.equal(created._meta.corvane.reasoningEffort.current, "medium");

    const prompt = "stream this reply back";
    const result = await engine.rpc.request("session/prompt", { sessionId: created.sessionId, prompt: [{ type: "text", text: prompt }] });
    assert.equal(result.stopReason, "end_turn");
    const mine = engine.updates.filter((u) => u.sessionId === created.sessionId);
    const chunks = mine.filter((u) => u.update.sessionUpdate === "agent_message_chunk");
    assert.ok(chunks.length > 1, "the reply comes in several chunks");
    assert.equal(textOf(mine, "agent_message_chunk"), `Echo: ${prompt}`);
    assert.equal(textOf(mine, "agent_thought_chunk"), `Thinking about ${JSON.stringify(prompt)}.`);

    assert.equal(await engine.stop(), 0);
    const wire = readFileSync(log, "utf8")
      .trim()
      .split("\n")
      .map((line) => JSON.parse(line));
    assert.deepEqual(
      wire.filter((entry) => entry.event === "message").map((entry) => [entry.id, entry.method]),
      [
        [0, "initialize"],
        [1, "_corvane/account.status"],
        [2, "session/new"],
        [3, "session/prompt"],
      ],
    );
  });

  test("prompt turns steered by directives", async (t) => {
    const engine = startEngine();
    t.after(() => engine.stop());
    await engine.rpc.request("initialize", INIT);
    const { sessionId } = await engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    const prompt = (text) => engine.rpc.request("session/prompt", { sessionId, prompt: [{ type: "text", text }] });
    const since = (start) => engine.updates.slice(start).filter((u) => u.sessionId === sessionId);

    await t.test("a tool call goes pending, in progress, completed", async () => {
      const start = engine.updates.length;
      assert.equal((await prompt("@fake:tool-call read it")).stopReason, "end_turn");
      const tool = since(start).filter((u) => u.update.toolCallId?.startsWith("tool-"));
      assert.deepEqual(
        tool.map((u) => u.update.status),
        ["pending", "in_progress", "completed"],
      );
      assert.equal(tool[0].update.title, "Read README.md");
      assert.equal(tool[2].update.content[0].content.text, "Read 3 lines.");
    });

    await t.test("a permission request reports the chosen option", async () => {
      const start = engine.updates.length;
      assert.equal((await prompt("@fake:permission run it")).stopReason, "end_turn");
      const asked = engine.permissions.at(-1);
      assert.deepEqual(
        asked.options.map((o) => o.optionId),
        ["allow-once", "allow-always", "reject-once"],
      );
      assert.match(textOf(since(start), "agent_message_chunk"), /selected allow-once/);
    });

    await t.test("a waiting turn ends cancelled on session/cancel", async () => {
      const turn = prompt("@fake:wait keep going");
      await engine.waitForUpdate((u) => u.sessionId === sessionId && u.update.content?.text?.startsWith("Working on it"));
      await engine.rpc.notify("session/cancel", { sessionId });
      assert.equal((await turn).stopReason, "cancelled");
    });

    await t.test("a huge reply comes in pieces of the chunk size, whatever its shape", async () => {
      for (const [shape, lineBreaks] of [
        ["code", true],
        ["unbroken", false],
      ]) {
        const shaped = startEngine({ FAKE_ENGINE_REPLY_BYTES: "300000", FAKE_ENGINE_REPLY_CHUNK_BYTES: "65536", FAKE_ENGINE_REPLY_SHAPE: shape });
        await shaped.rpc.request("initialize", INIT);
        const { sessionId: id } = await shaped.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
        await shaped.rpc.request("session/prompt", { sessionId: id, prompt: [{ type: "text", text: "big @fake:huge-reply" }] });
        const pieces = shaped.updates
          .filter((u) => u.update.sessionUpdate === "agent_message_chunk")
          .map((u) => u.update.content.text)
          .filter((text) => text.length > 1000);
        await shaped.stop();
        const body = pieces.join("");
        assert.ok(Math.abs(body.length - 300000) < 100, `${shape}: ${body.length} characters`);
        assert.ok(
          pieces.slice(0, -1).every((piece) => piece.length === 65536),
          shape,
        );
        assert.equal(/\s/.test(body), lineBreaks, shape);
        if (shape === "code") assert.ok(body.startsWith("```python\n") && body.endsWith("```\n"));
      }
    });

    await t.test("a long conversation is listed, replays its messages and logs the replay's time", async () => {
      const log = join(scratch, "long.log");
      const long = startEngine({ FAKE_ENGINE_SCENARIO: "long-history", FAKE_ENGINE_HISTORY_MESSAGES: "40", FAKE_ENGINE_LOG: log });
      await long.rpc.request("initialize", INIT);
      const listed = await long.rpc.request("session/list", { cwd: scratch });
      assert.deepEqual(listed.sessions[0], { sessionId: "long-40", cwd: scratch, title: "Long conversation (40 messages)" });
      await long.rpc.request("session/load", { sessionId: "long-40", cwd: scratch, mcpServers: [] });
      const kinds = long.updates.map((u) => u.update.sessionUpdate);
      await long.stop();
      assert.equal(kinds.filter((kind) => kind === "user_message_chunk").length, 20);
      assert.equal(kinds.filter((kind) => kind === "tool_call").length, 4);
      assert.ok(kinds.length >= 5 * 40 - 40, `${kinds.length} updates`);
      const replays = readFileSync(log, "utf8")
        .trim()
        .split("\n")
        .map((line) => JSON.parse(line))
        .filter((entry) => entry.event === "replayed");
      assert.equal(replays.length, 1);
      assert.equal(replays[0].sessionId, "long-40");
      assert.equal(replays[0].updates, kinds.length);
      assert.ok(replays[0].ms >= 0, `${replays[0].ms} ms`);
    });

    await t.test("a refused setting answers a JSON-RPC error", async () => {
      await assert.rejects(engine.rpc.request("session/set_model", { sessionId, modelId: "no-such-model" }), /unknown model/);
      const changed = await engine.rpc.request("session/set_model", { sessionId, modelId: "fake-small" });
      assert.equal(changed.models.currentModelId, "fake-small");
    });
  });
});

describe("kept conversations", () => {
  const ids = (listed) => listed.sessions.map((session) => session.sessionId);

  test("conversations made come back in the next engine, whose new ones go on from their ids", async () => {
    const env = { FAKE_ENGINE_CONVERSATIONS_FILE: ".fake-engine/conversations.json" };
    const first = startEngine(env);
    await first.rpc.request("initialize", INIT);
    const { sessionId } = await first.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    await first.rpc.request("session/prompt", { sessionId, prompt: [{ type: "text", text: "Keep this one" }] });
    await first.stop();
    // In the engine's working folder: the workspace.
    assert.equal(JSON.parse(readFileSync(join(scratch, ".fake-engine", "conversations.json"), "utf8")).sessions[0].id, sessionId);

    const second = startEngine(env);
    await second.rpc.request("initialize", INIT);
    const listed = await second.rpc.request("session/list", { cwd: scratch });
    assert.deepEqual(listed.sessions[0], { sessionId, cwd: scratch, title: "Keep this one", updatedAt: listed.sessions[0].updatedAt });
    await second.rpc.request("session/load", { sessionId, cwd: scratch, mcpServers: [] });
    assert.equal(textOf(second.updates, "user_message_chunk"), "Keep this one");
    assert.equal(textOf(second.updates, "agent_message_chunk"), "Echo: Keep this one");
    const next = await second.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    assert.notEqual(next.sessionId, sessionId);
    assert.deepEqual(ids(await second.rpc.request("session/list", { cwd: scratch })).slice(0, 2), [next.sessionId, sessionId]);
    await second.stop();
  });

  test("a broken file keeps nothing and is replaced by the next conversation; an empty one is not kept", async () => {
    const file = join(scratch, "broken-conversations.json");
    writeFileSync(file, "{ not json");
    const engine = startEngine({ FAKE_ENGINE_CONVERSATIONS_FILE: file });
    await engine.rpc.request("initialize", INIT);
    assert.deepEqual(ids(await engine.rpc.request("session/list", { cwd: scratch })), ["past-1", "past-2", "past-3", "past-4", "past-5"]);
    const { sessionId } = await engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    await engine.rpc.request("session/prompt", { sessionId, prompt: [{ type: "text", text: "Kept" }] });
    await engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    await engine.stop();
    assert.deepEqual(
      JSON.parse(readFileSync(file, "utf8")).sessions.map((s) => s.id),
      [sessionId],
    );
  });
});

describe("account and provider extensions", () => {
  const ext = (engine, name, params) => engine.rpc.request(`_corvane/${name}`, params);

  test("a device login answers its poll sequence, and a wrong device code is expired", async (t) => {
    const engine = startEngine({ FAKE_ENGINE_SCENARIO: "signed-out", FAKE_ENGINE_LOGIN_POLL: "pending,pending,fail,approved" });
    t.after(() => engine.stop());
    await engine.rpc.request("initialize", INIT);
    const start = await ext(engine, "account.login.start", { client: "corvane-desktop" });
    assert.deepEqual(Object.keys(start), ["userCode", "verificationUrl", "deviceCode", "expiresIn", "interval"]);
    assert.deepEqual(await ext(engine, "account.login.poll", { deviceCode: "device-0" }), { status: "expired" });
    const polls = [];
    for (let i = 0; i < 4; i++) polls.push(await ext(engine, "account.login.poll", { deviceCode: start.deviceCode }));
    assert.deepEqual(
      polls.map((p) => [p.status, typeof p.error]),
      [
        ["pending", "undefined"],
        ["pending", "undefined"],
        ["pending", "string"],
        ["approved", "undefined"],
      ],
    );
    assert.equal((await ext(engine, "account.status", { verify: false })).signedIn, true);
  });

  test("a provider set by key or by a finished device flow is current, also for the next engine", async () => {
    const stateFile = join(scratch, "profile-state.json");
    const first = startEngine({ FAKE_ENGINE_STATE_FILE: stateFile, FAKE_ENGINE_OAUTH_POLL: "pending,done" });
    await first.rpc.request("initialize", INIT);
    assert.equal((await ext(first, "providers.list", {})).current, "alpha");
    const flow = await ext(first, "oauth.start", { providerId: "beta" });
    assert.deepEqual(
      [(await ext(first, "oauth.poll", { flowId: flow.flowId })).status, (await ext(first, "oauth.poll", { flowId: flow.flowId })).status],
      ["pending", "done"],
    );
    assert.deepEqual(await ext(first, "oauth.cancel", { flowId: flow.flowId }), { ok: true });
    assert.equal((await ext(first, "oauth.poll", { flowId: flow.flowId })).status, "cancelled");
    await first.stop();

    const second = startEngine({ FAKE_ENGINE_STATE_FILE: stateFile });
    await second.rpc.request("initialize", INIT);
    const listed = await ext(second, "providers.list", {});
    assert.deepEqual([listed.current, listed.providers.find((p) => p.id === "beta").configured], ["beta", true]);
    assert.deepEqual(await ext(second, "providers.set", { providerId: "alpha", apiKey: "" }), { ok: true, providerId: "alpha" });
    assert.match((await ext(second, "providers.set", { providerId: "nope", apiKey: "k" })).error, /Unknown provider/);
    await second.stop();
    assert.equal(JSON.parse(readFileSync(stateFile, "utf8")).currentProvider, "alpha");
  });
});

describe("plain ACP agent", () => {
  test("offers no list, load or extensions, asks for a sign-in and gives settings as config options", async () => {
    const engine = startEngine({ FAKE_ENGINE_SCENARIO: "plain-agent" });
    const init = await engine.rpc.request("initialize", INIT);
    assert.equal(init.agentCapabilities.loadSession, false);
    assert.deepEqual(init.agentCapabilities.sessionCapabilities, {});
    assert.equal(init.agentInfo.title, "Plain Agent");
    assert.deepEqual(
      init.authMethods.map((method) => method.id),
      ["agent-login", "api-key"],
    );

    for (const [method, params] of [
      ["session/list", { cwd: scratch }],
      ["session/load", { sessionId: "past-1", cwd: scratch, mcpServers: [] }],
      ["_corvane/account.status", { verify: false }],
      ["session/set_model", { sessionId: "x", modelId: "fake-small" }],
    ]) {
      await assert.rejects(engine.rpc.request(method, params), (error) => error.code === -32601, method);
    }
    await assert.rejects(engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] }), (error) => error.code === -32000);
    await assert.rejects(engine.rpc.request("authenticate", { methodId: "api-key" }), (error) => error.data?.details !== undefined);
    await engine.rpc.request("authenticate", { methodId: "agent-login" });

    const created = await engine.rpc.request("session/new", { cwd: scratch, mcpServers: [] });
    assert.equal(created.models, undefined);
    assert.deepEqual(
      created.configOptions.map((option) => option.category),
      ["model", "thought_level"],
    );
    const changed = await engine.rpc.request("session/set_config_option", { sessionId: created.sessionId, configId: "model", value: "fake-small" });
    assert.equal(changed.configOptions[0].currentValue, "fake-small");

    for (const text of ["first", "second"]) {
      await engine.rpc.request("session/prompt", { sessionId: created.sessionId, prompt: [{ type: "text", text }] });
    }
    const toolIds = engine.updates.filter((u) => u.update.sessionUpdate === "tool_call").map((u) => u.update.toolCallId);
    assert.deepEqual(toolIds, ["call_1", "call_1"]);
    assert.equal(await engine.stop(), 0);
  });
});
