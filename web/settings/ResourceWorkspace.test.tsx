import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { cleanup } from "@testing-library/react";
import { ResourceWorkspace } from "./ResourceWorkspace";
import { scriptedRequest } from "./testing/scripted-request";

afterEach(cleanup);

const BITTENSOR = { signed_in: true, configured: true, email: "me@example.com" };

function mcpPage(servers: unknown, extra: Record<string, unknown> = {}) {
  const engine = scriptedRequest({
    "GET /api/mcp/servers": typeof servers === "function" ? servers : () => servers,
    "GET /api/mcp/bittensor": BITTENSOR,
    ...extra,
  });
  render(<ResourceWorkspace kind="mcp" request={engine.request} />);
  return engine;
}

function cronPage(jobs: unknown, extra: Record<string, unknown> = {}) {
  const engine = scriptedRequest({ "GET /api/cron/jobs": typeof jobs === "function" ? jobs : () => jobs, ...extra });
  render(<ResourceWorkspace kind="cron" request={engine.request} />);
  return engine;
}

const headings = () => [...document.querySelectorAll("article.resource h2")].map((h) => h.textContent);
// A label's text also holds its small print.
const field = (label: string) => screen.getByLabelText(new RegExp(`^${label.replace(/[()]/g, "\\$&")}`)) as HTMLInputElement;
const type = (label: string, text: string) => fireEvent.change(field(label), { target: { value: text } });

describe("the resource list", () => {
  it("shows Loading… until the first answer, then the items in order with their fallbacks", async () => {
    let answer!: (value: unknown) => void;
    const engine = scriptedRequest({ "GET /api/cron/jobs": () => new Promise((resolve) => (answer = resolve)) });
    render(<ResourceWorkspace kind="cron" request={engine.request} />);
    expect(screen.getByRole("status").textContent).toBe("Loading…");
    await act(async () =>
      answer({
        jobs: [
          { id: "j1", title: "Daily", prompt: "<img src=x onerror=alert(1)>", schedule: "0 9 * * *", enabled: true },
          { id: "j2", schedule: { every: "week" }, state: "paused" },
          null,
        ],
      }),
    );
    expect(screen.queryByRole("status")).toBeNull();
    const articles = document.querySelectorAll("article.resource");
    expect(
      [...articles].map((a) => [a.querySelector("h2")!.textContent, a.querySelector("p")!.textContent, a.querySelector("small")!.textContent]),
    ).toEqual([
      ["Daily", "<img src=x onerror=alert(1)>", "0 9 * * * · Scheduled"],
      ["j2", "Configured in your Corvane profile", '{"every":"week"} · Scheduled'],
    ]);
    expect(document.querySelector("article img")).toBeNull();
    expect([...articles].map((a) => a.querySelector("button")!.textContent)).toEqual(["Pause", "Resume"]);
  });

  it("searches the JSON text; the empty paragraph shows only for an answer without items", async () => {
    mcpPage({
      servers: [
        { name: "files", enabled: true },
        { name: "Web search", url: "https://example.com" },
      ],
    });
    await waitFor(() => expect(headings()).toEqual(["files", "Web search"]));
    const search = screen.getByRole("searchbox", { name: "Search MCP servers" });
    expect(search.getAttribute("placeholder")).toBe("Search MCP servers…");
    fireEvent.change(search, { target: { value: "NAME" } });
    expect(headings()).toEqual(["files", "Web search"]);
    fireEvent.change(search, { target: { value: "EXAMPLE" } });
    expect(headings()).toEqual(["Web search"]);
    fireEvent.change(search, { target: { value: "nothing like it" } });
    expect(headings()).toEqual([]);
    expect(document.querySelector(".empty")).toBeNull();
  });

  it.each([
    ["mcp", mcpPage, "No MCP servers yet. Use Add server above, or run corvane mcp."],
    ["cron", cronPage, "No scheduled jobs yet. Use Add job above, or run corvane cron."],
  ])("%s: an answer without items says so", async (_, page, text) => {
    page({ unexpected: true });
    await waitFor(() => expect(document.querySelector(".empty")?.textContent).toBe(text));
  });

  it("a failed reload keeps the list and shows the text; Refresh reads again and clears it", async () => {
    let fail = false;
    cronPage(() => {
      if (fail) throw new Error("Engine busy");
      return [{ id: "j1" }];
    });
    await waitFor(() => expect(headings()).toEqual(["j1"]));
    fail = true;
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Engine busy");
    expect(headings()).toEqual(["j1"]);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Refresh" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });
});

describe("changes", () => {
  it("toggles a server through its encoded name and reloads", async () => {
    const engine = mcpPage([{ name: "team docs/v2", enabled: true }], { "PUT /api/mcp/servers/team%20docs%2Fv2/enabled": { ok: true } });
    const toggle = await screen.findByRole("button", { name: "Enabled — Disable team docs/v2" });
    expect(toggle.textContent).toBe("Enabled");
    fireEvent.click(toggle);
    await waitFor(() => expect(engine.calls.filter((c) => c.path === "/api/mcp/servers")).toHaveLength(2));
    expect(engine.changes()).toEqual([
      { method: "PUT", path: "/api/mcp/servers/team%20docs%2Fv2/enabled", body: { name: "team docs/v2", enabled: false } },
    ]);
  });

  it("pauses and resumes jobs by their rule", async () => {
    const engine = cronPage(
      [
        { id: "a/b", enabled: true },
        { id: "c", enabled: true, state: "paused" },
      ],
      {
        "POST /api/cron/jobs/a%2Fb/pause": null,
        "POST /api/cron/jobs/c/resume": null,
      },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Pause" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Resume" })).toHaveProperty("disabled", false));
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    await waitFor(() => expect(engine.changes()).toHaveLength(2));
    expect(engine.changes().map((c) => c.path)).toEqual(["/api/cron/jobs/a%2Fb/pause", "/api/cron/jobs/c/resume"]);
    expect(engine.changes().every((c) => c.body === undefined)).toBe(true);
  });

  it("adds a job with the first schedule; the next form keeps schedule and deliver", async () => {
    const engine = cronPage([], { "POST /api/cron/jobs": {} });
    await screen.findByText(/No scheduled jobs yet/);
    fireEvent.click(screen.getByRole("button", { name: "Add job" }));
    type("Name", "Nightly");
    type("Prompt", "Sum up the day");
    type("Deliver results to", "telegram");
    fireEvent.submit(screen.getByRole("button", { name: "Save" }).closest("form")!);
    await waitFor(() => expect(document.querySelector("form")).toBeNull());
    expect(engine.changes()).toEqual([
      { method: "POST", path: "/api/cron/jobs", body: { name: "Nightly", prompt: "Sum up the day", schedule: "0 9 * * *", deliver: "telegram" } },
    ]);
    await waitFor(() => expect(engine.calls.filter((c) => c.method === "GET")).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Add job" }));
    expect(["Name", "Schedule (cron expression)", "Deliver results to"].map((label) => field(label).value)).toEqual(["", "0 9 * * *", "telegram"]);
  });

  it("a failed add keeps the form with its fields and shows the engine's text", async () => {
    const engine = mcpPage([], {
      "POST /api/mcp/servers": () => {
        throw new Error("A server named x exists already.");
      },
    });
    await screen.findByText(/No MCP servers yet/);
    fireEvent.click(screen.getByRole("button", { name: "Add server" }));
    const form = document.querySelector("form")!;
    fireEvent.change(within(form).getByRole("combobox"), { target: { value: "command" } });
    type("Name", "x");
    type("Command", "run-x");
    type("Arguments (one per line)", "--one\n\n --two ");
    fireEvent.submit(form);
    expect((await screen.findByRole("alert")).textContent).toBe("A server named x exists already.");
    expect(engine.changes()[0].body).toEqual({ name: "x", command: "run-x", args: ["--one", "--two"] });
    expect(field("Command").value).toBe("run-x");
  });
});
