// The fake engine's dashboard API model behind the `workspace` extension.

import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { createWorkspace } from "../lib/acp/workspace.js";

const call = (api, method, path, body) => api({ method, path, ...(body === undefined ? {} : { body }) });

describe("changes show in the next read", () => {
  test("servers: add remote and local, toggle through an encoded name", () => {
    const api = createWorkspace(new Set());
    assert.deepEqual(
      call(api, "POST", "/api/mcp/servers", { name: "team docs/v2", url: "https://example.invalid/x", auth: "header", bearer_token: "t" }),
      { ok: true },
    );
    assert.deepEqual(call(api, "POST", "/api/mcp/servers", { name: "local", command: "run", args: ["--a", "b"] }), { ok: true });
    assert.deepEqual(call(api, "PUT", "/api/mcp/servers/team%20docs%2Fv2/enabled", { name: "team docs/v2", enabled: false }), { ok: true });
    const servers = call(api, "GET", "/api/mcp/servers").servers;
    assert.deepEqual(
      servers.slice(2).map(({ name, enabled, url, command }) => ({ name, enabled, url, command })),
      [
        { name: "team docs/v2", enabled: false, url: "https://example.invalid/x", command: undefined },
        { name: "local", enabled: true, url: undefined, command: "run --a b" },
      ],
    );
    // Unencoded, the slash splits the name over two segments.
    assert.match(call(api, "PUT", "/api/mcp/servers/team docs/v2/enabled", { name: "team docs/v2", enabled: true }).error, /No dashboard route/);
  });

  test("jobs: add, pause, resume", () => {
    const api = createWorkspace(new Set());
    assert.deepEqual(call(api, "POST", "/api/cron/jobs", { name: "nightly", prompt: "p", schedule: "0 9 * * *", deliver: "local" }), { ok: true });
    const job = () => call(api, "GET", "/api/cron/jobs").jobs.find((j) => j.id === "nightly");
    assert.deepEqual([job().enabled, job().state], [true, "scheduled"]);
    call(api, "POST", "/api/cron/jobs/nightly/pause");
    assert.deepEqual([job().enabled, job().state], [false, "paused"]);
    call(api, "POST", "/api/cron/jobs/nightly/resume");
    assert.deepEqual([job().enabled, job().state], [true, "scheduled"]);
  });

  test("messaging: a save waits for the gateway; removal and disable show", () => {
    const api = createWorkspace(new Set());
    const platform = (id) => call(api, "GET", "/api/messaging/platforms").platforms.find((p) => p.id === id);
    assert.deepEqual([platform("chat-b").state, platform("chat-b").configured], ["disabled", false]);
    call(api, "PUT", "/api/messaging/platforms/chat-b", { enabled: true, env: { CHAT_B_TOKEN: "x" }, clear_env: [] });
    assert.deepEqual([platform("chat-b").state, platform("chat-b").env_vars[0].is_set], ["waiting_for_gateway", true]);
    call(api, "POST", "/api/gateway/restart");
    assert.equal(platform("chat-b").state, "connected");
    call(api, "PUT", "/api/messaging/platforms/chat-b", { enabled: true, env: { CHAT_B_TOKEN: "" }, clear_env: ["CHAT_B_TOKEN"] });
    assert.deepEqual([platform("chat-b").state, platform("chat-b").error_message], ["not_configured", "A required value is missing."]);
    call(api, "PUT", "/api/messaging/platforms/chat-a", { enabled: false, env: {}, clear_env: [] });
    assert.equal(platform("chat-a").state, "disabled");
  });

  test("bittensor: a connect configures it", () => {
    const api = createWorkspace(new Set());
    assert.match(call(api, "POST", "/api/mcp/bittensor/connect", { label: "Corvane", replace: false }).message, /^Connected/);
    assert.equal(call(api, "GET", "/api/mcp/bittensor").configured, true);
  });
});

test("bodies of the wrong shape are refused with a text", () => {
  const api = createWorkspace(new Set());
  const refused = [
    ["POST", "/api/mcp/servers", { name: "x" }],
    ["POST", "/api/mcp/servers", { name: "x", url: "u", command: "c", args: [] }],
    ["POST", "/api/mcp/servers", { name: "x", url: "u", auth: "header", bearer_token: " t " }],
    ["POST", "/api/mcp/servers", { name: "x", url: "u", bearer_token: "t" }],
    ["POST", "/api/mcp/servers", { name: "x", command: "c", args: "--a" }],
    ["POST", "/api/mcp/servers", { name: "files", command: "c", args: [] }],
    ["PUT", "/api/mcp/servers/files/enabled", { name: "files", enabled: "no" }],
    ["POST", "/api/cron/jobs", { name: "j", prompt: "p", deliver: "local" }],
    ["POST", "/api/cron/jobs/missing/pause"],
    ["PUT", "/api/messaging/platforms/chat-a", { enabled: true, env: { CHAT_A_TOKEN: 1 }, clear_env: [] }],
    ["PUT", "/api/messaging/platforms/chat-a", { enabled: true, env: {}, clear_env: "CHAT_A_TOKEN" }],
    ["PUT", "/api/messaging/platforms/chat-a", { enabled: true, env: { OTHER: "x" }, clear_env: [] }],
    ["PUT", "/api/messaging/platforms/chat-a", { env: {}, clear_env: [] }],
    ["POST", "/api/mcp/bittensor/connect", { label: "Corvane" }],
    ["POST", "/api/mcp/servers", "not an object"],
    ["GET", "/api/nothing/here"],
    ["GET", "/api/mcp/servers/%E0%A4%A/enabled"],
  ];
  for (const [method, path, body] of refused) {
    const answer = call(api, method, path, body);
    assert.equal(typeof answer.error, "string", `${method} ${path} ${JSON.stringify(body)}`);
  }
});

describe("answer shapes", () => {
  const cases = [
    [["bare-lists"], "/api/mcp/servers", (a) => Array.isArray(a)],
    [["jobs-key"], "/api/mcp/servers", (a) => Array.isArray(a.jobs) && !("servers" in a)],
    [["no-list"], "/api/cron/jobs", (a) => Array.isArray(a.items) && !("jobs" in a)],
    [["platforms-not-list"], "/api/messaging/platforms", (a) => !Array.isArray(a.platforms)],
    [["no-bittensor"], "/api/mcp/bittensor", (a) => typeof a.error === "string"],
    [["empty"], "/api/mcp/servers", (a) => a.servers.length === 0],
    [["empty"], "/api/messaging/platforms", (a) => a.platforms.length === 0],
    [["hostile"], "/api/messaging/platforms", (a) => a.platforms.includes(null) && a.platforms.some((p) => p && !("env_vars" in p))],
    [["hostile"], "/api/cron/jobs", (a) => a.jobs.includes(null) && a.jobs.some((j) => Array.isArray(j?.schedule))],
  ];
  for (const [modes, path, check] of cases) {
    test(`${modes} on ${path}`, () => {
      assert.ok(check(call(createWorkspace(new Set(modes)), "GET", path)));
    });
  }
});
