import { describe, expect, it } from "vitest";
import { addBody, afterAdd, initialAddForm, jobAction, jobLine, listItems, matchesSearch, serverToggle } from "./resource-items";

const servers = [
  { name: "files", command: "corvane-mcp-files", enabled: true },
  { name: "Web Search", url: "https://example.com/mcp", enabled: false },
];

describe("the list of an answer", () => {
  it.each([
    ["a bare array", servers, servers],
    ["a servers member", { servers }, servers],
    ["a jobs member", { jobs: servers }, servers],
    ["servers before jobs", { servers, jobs: [{ id: "j" }] }, servers],
    ["a servers member that is not a list", { servers: "x", jobs: servers }, servers],
    ["an object without a list", { items: servers }, []],
    ["null", null, []],
    ["a text", "servers", []],
    ["items that are not records, left out", [null, 3, "x", [1], { name: "kept" }], [{ name: "kept" }]],
  ])("%s", (_, answer, items) => {
    expect(listItems(answer)).toEqual(items);
  });
});

describe("the search", () => {
  it.each([
    ["name", [true, true]],
    ["WEB", [false, true]],
    ["search", [false, true]],
    ["files", [true, false]],
    ['"enabled":false', [false, true]],
    ["", [true, true]],
    ["nothing", [false, false]],
  ])("%j matches %j", (search, matches) => {
    expect(servers.map((server) => matchesSearch(server, search))).toEqual(matches);
  });
});

describe("a job's line and button", () => {
  it.each([
    ["scheduled", { id: "a", schedule: "0 9 * * *", enabled: true, state: "scheduled" }, "0 9 * * * · Scheduled", false],
    ["paused through state only", { id: "a", schedule: "@daily", enabled: true, state: "paused" }, "@daily · Scheduled", true],
    ["disabled", { id: "a", schedule: "@daily", enabled: false }, "@daily · Paused", true],
    ["a schedule object", { id: "a b/c", schedule: { every: "week" } }, '{"every":"week"} · Scheduled', false],
    ["no schedule", { id: "a" }, " · Scheduled", false],
  ])("%s", (_, job, line, resume) => {
    expect(jobLine(job)).toBe(line);
    const id = encodeURIComponent(job.id);
    expect(jobAction(job)).toEqual(
      resume ? { label: "Resume", path: `/api/cron/jobs/${id}/resume` } : { label: "Pause", path: `/api/cron/jobs/${id}/pause` },
    );
  });

  it("a server toggle names the server inside one segment and asks for the other state", () => {
    expect(serverToggle({ name: "team docs/v2", enabled: true })).toEqual({
      path: "/api/mcp/servers/team%20docs%2Fv2/enabled",
      body: '{"name":"team docs/v2","enabled":false}',
    });
    expect(JSON.parse(serverToggle({ name: "x" }).body)).toEqual({ name: "x", enabled: true });
  });
});

describe("the add bodies", () => {
  const form = { ...initialAddForm, name: " Nightly ", main: "https://example.com/mcp" };
  it.each([
    [
      "a job with the first schedule and deliver",
      "cron" as const,
      { main: "Sum up" },
      { name: " Nightly ", prompt: "Sum up", schedule: "0 9 * * *", deliver: "local" },
    ],
    [
      "a remote server with a padded token",
      "mcp" as const,
      { token: "  abc  " },
      { name: " Nightly ", url: "https://example.com/mcp", auth: "header", bearer_token: "abc" },
    ],
    ["a remote server with a token of spaces", "mcp" as const, { token: "   " }, { name: " Nightly ", url: "https://example.com/mcp" }],
    [
      "a local command",
      "mcp" as const,
      { connection: "command" as const, main: "run-it", args: " --a \n\n--b\r\n  " },
      { name: " Nightly ", command: "run-it", args: ["--a", "--b"] },
    ],
  ])("%s", (_, kind, change, body) => {
    const text = addBody(kind, { ...form, ...change });
    expect(JSON.parse(text)).toEqual(body);
    expect(Object.keys(JSON.parse(text))).toEqual(Object.keys(body));
  });

  it("after an add only schedule, deliver and the connection type stay", () => {
    const used = { name: "n", main: "m", schedule: "*/5 * * * *", deliver: "telegram", token: "t", connection: "command" as const, args: "a" };
    expect(afterAdd(used)).toEqual({ ...initialAddForm, schedule: "*/5 * * * *", deliver: "telegram", connection: "command" });
  });
});
