import { afterEach, describe, expect, it, vi } from "vitest";

const calls: { name: string; params: unknown }[] = [];
let answer: unknown = null;
vi.mock("../state", () => ({
  callExtension: async (name: string, params: unknown) => {
    calls.push({ name, params });
    return answer;
  },
  invoke: async () => null,
}));

const { workspaceRequest, pathSegment } = await import("./workspace-request");
const { describeError } = await import("./describe-error");

afterEach(() => {
  calls.length = 0;
  answer = null;
});

describe("workspaceRequest", () => {
  it.each([
    ["no options", undefined, { path: "/api/cron/jobs", method: "GET" }],
    ["an empty method", { method: "" }, { path: "/api/cron/jobs", method: "GET" }],
    ["an empty body", { method: "POST", body: "" }, { path: "/api/cron/jobs", method: "POST" }],
    [
      "a body as JSON text",
      { method: "PUT", body: '{"name":"a b","enabled":false}' },
      { path: "/api/cron/jobs", method: "PUT", body: { name: "a b", enabled: false } },
    ],
  ])("sends the call's params for %s", async (_, options, params) => {
    await workspaceRequest("/api/cron/jobs", options);
    expect(calls).toEqual([{ name: "workspace", params }]);
    expect(Object.keys(calls[0].params as object)).toEqual(Object.keys(params));
  });

  it.each([
    ["a text error", { error: "quota" }, "quota"],
    ["error true", { error: true }, "true"],
    ["an object error", { error: { code: 1 } }, "[object Object]"],
  ])("fails on %s", async (_, reply, text) => {
    answer = reply;
    await expect(workspaceRequest("/x")).rejects.toThrow(new Error(text));
  });

  it.each([
    ["error null", { error: null, jobs: [] }],
    ["error false", { error: false }],
    ["a bare array", [1, 2]],
    ["null", null],
  ])("resolves with the answer on %s", async (_, reply) => {
    answer = reply;
    await expect(workspaceRequest("/x")).resolves.toEqual(reply);
  });
});

describe("pathSegment", () => {
  it.each([
    ["plain-name_1.0", "plain-name_1.0"],
    ["a b/c", "a%20b%2Fc"],
    ["!~*'()", "!~*'()"],
    ["é?#&=%", "%C3%A9%3F%23%26%3D%25"],
    ["\ud800x", "%EF%BF%BDx"],
  ])("encodes %j as %j", (text, encoded) => {
    expect(pathSegment(text)).toBe(encoded);
  });
});

describe("describeError", () => {
  it.each([
    ["an error", new Error("boom"), "boom"],
    ["an object with a text message", { message: "gone" }, "gone"],
    ["an object with a number message", { message: 3 }, "[object Object]"],
    ["a text", "plain", "plain"],
    ["undefined", undefined, "undefined"],
    ["an object without a prototype", Object.create(null), "[object Object]"],
  ])("describes %s", (_, failure, text) => {
    expect(describeError(failure)).toBe(text);
  });
});
