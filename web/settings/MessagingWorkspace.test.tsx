import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MESSAGING_REFRESH_MS, MessagingWorkspace } from "./MessagingWorkspace";
import { scriptedRequest, type Route } from "./testing/scripted-request";

const chat = (change: Record<string, unknown> = {}) => ({
  id: "chat a",
  name: "Chat",
  state: "needs_setup",
  description: "A chat service",
  docs_url: "https://example.com/docs",
  enabled: true,
  configured: false,
  env_vars: [
    { key: "CHAT_TOKEN", prompt: "Bot token", required: true, is_set: true, is_password: false },
    { key: "ALLOWED_USERS", prompt: "Allowed users", help: "Comma-separated IDs", required: true, is_set: false },
    { key: "CHANNEL", required: false, is_set: false },
  ],
  ...change,
});

let visibility: DocumentVisibilityState = "visible";
beforeEach(() => {
  visibility = "visible";
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

function page(routes: Record<string, Route> = {}, platforms: () => unknown = () => ({ platforms: [chat()] })) {
  const engine = scriptedRequest({ "GET /api/messaging/platforms": platforms, "PUT /api/messaging/platforms/chat%20a": {}, ...routes });
  render(<MessagingWorkspace request={engine.request} />);
  const reads = () => engine.calls.filter((call) => call.method === "GET").length;
  return { ...engine, reads };
}

const input = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const removal = (name: string) => screen.getByRole("checkbox", { name: `Remove the saved ${name}` });

describe("reading the platforms", () => {
  it("reads on mount and every 10 s while visible, skipping hidden ticks, and stops when removed", async () => {
    vi.useFakeTimers();
    const engine = page();
    await act(async () => {});
    expect(engine.reads()).toBe(1);
    await act(async () => vi.advanceTimersByTime(MESSAGING_REFRESH_MS));
    expect(engine.reads()).toBe(2);
    visibility = "hidden";
    await act(async () => vi.advanceTimersByTime(3 * MESSAGING_REFRESH_MS));
    expect(engine.reads()).toBe(2);
    visibility = "visible";
    await act(async () => vi.advanceTimersByTime(MESSAGING_REFRESH_MS - 1));
    expect(engine.reads()).toBe(2);
    await act(async () => vi.advanceTimersByTime(1));
    expect(engine.reads()).toBe(3);
    cleanup();
    await act(async () => vi.advanceTimersByTime(5 * MESSAGING_REFRESH_MS));
    expect(engine.reads()).toBe(3);
  });

  it("shows the answer that arrives last, and a failed read keeps the cards", async () => {
    const answers: ((value: unknown) => void)[] = [];
    page({}, () => new Promise((resolve) => answers.push(resolve)));
    expect(screen.getByRole("status").textContent).toBe("Loading messaging connections…");
    fireEvent.click(screen.getByRole("button", { name: "Refresh connections" }));
    expect(answers).toHaveLength(2);
    await act(async () => answers[1]({ platforms: [chat({ name: "Newer" })] }));
    await act(async () => answers[0]({ platforms: [chat({ name: "Older, arrived last" })] }));
    expect(screen.getByRole("heading", { level: 2 }).textContent).toBe("Older, arrived last");
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("a failed read shows its text over the cards until a read succeeds", async () => {
    let fail = false;
    page({}, () => {
      if (fail) throw new Error("Gateway unreachable");
      return { platforms: [chat()] };
    });
    await screen.findByRole("heading", { name: "Chat" });
    fail = true;
    fireEvent.click(screen.getByRole("button", { name: "Refresh connections" }));
    expect((await screen.findByRole("alert")).textContent).toBe("Gateway unreachable");
    expect(screen.getByRole("heading", { name: "Chat" })).toBeTruthy();
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Refresh connections" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
  });

  it.each([
    ["platforms not a list", { platforms: "none" }],
    ["no answer at all", null],
    ["platforms with null items and missing fields", { platforms: [null, { id: "x" }] }],
  ])("an answer with %s draws without breaking", async (_, answer) => {
    page({}, () => answer);
    await waitFor(() => expect(screen.queryByRole("status")).toBeNull());
    expect(screen.getByRole("button", { name: "Start / restart gateway" })).toHaveProperty("disabled", true);
  });
});

describe("the gateway", () => {
  it("is disabled until a platform is enabled and configured; a restart asks, says so and reads again", async () => {
    let configured = false;
    const engine = page({ "POST /api/gateway/restart": {} }, () => ({
      platforms: [chat({ configured }), chat({ id: "b", enabled: false, configured: true })],
    }));
    const button = await screen.findByRole("button", { name: "Start / restart gateway" });
    await waitFor(() => expect(engine.reads()).toBe(1));
    expect(button).toHaveProperty("disabled", true);
    configured = true;
    fireEvent.click(screen.getByRole("button", { name: "Refresh connections" }));
    await waitFor(() => expect(button).toHaveProperty("disabled", false));
    fireEvent.click(button);
    expect(button.textContent).toBe("Working…");
    expect(await screen.findByText("Gateway start/restart requested. Connection status will refresh automatically.")).toBeTruthy();
    await waitFor(() => expect(button.textContent).toBe("Start / restart gateway"));
    expect(engine.calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      "GET /api/messaging/platforms",
      "GET /api/messaging/platforms",
      "POST /api/gateway/restart",
      "GET /api/messaging/platforms",
    ]);
  });
});

describe("a platform card", () => {
  it("draws the record: state words, masked fields, required rule, saved placeholder", async () => {
    page();
    const card = (await screen.findByRole("heading", { name: "Chat" })).closest("article")!;
    expect(within(card).getByText("needs setup").className).toBe("eyebrow");
    const fields = () => [input("Chat Bot token"), input("Chat Allowed users"), input("Chat CHANNEL")];
    expect(fields().map((i) => [i.type, i.getAttribute("aria-required"), i.placeholder])).toEqual([
      ["password", "false", "Saved — leave blank to keep"],
      ["text", "true", "ALLOWED_USERS"],
      ["text", "false", "CHANNEL"],
    ]);
    // Checked, and so reported missing, only once the user has typed in the form.
    expect(fields().map((i) => i.required)).toEqual([false, false, false]);
    fireEvent.input(input("Chat CHANNEL"), { target: { value: "general" } });
    expect(fields().map((i) => i.required)).toEqual([false, true, false]);
    expect(card.querySelectorAll(".clear-field")).toHaveLength(1);
    expect(within(card).getByText("Comma-separated IDs").tagName).toBe("SMALL");
  });

  it.each([
    [
      "typed values with Save & enable",
      () => fireEvent.change(input("Chat Allowed users"), { target: { value: "42" } }),
      "Save & enable",
      { enabled: true, env: { ALLOWED_USERS: "42" }, clear_env: [] },
    ],
    [
      "a saved value marked for removal",
      () => {
        fireEvent.click(removal("Chat Bot token"));
        expect(input("Chat Bot token")).toMatchObject({ disabled: true, required: true });
      },
      "Save & enable",
      { enabled: true, env: { CHAT_TOKEN: "" }, clear_env: ["CHAT_TOKEN"] },
    ],
    [
      "a removal box checked, then unchecked",
      () => {
        fireEvent.change(input("Chat Bot token"), { target: { value: "typed" } });
        fireEvent.click(removal("Chat Bot token"));
        fireEvent.click(removal("Chat Bot token"));
      },
      "Save & enable",
      { enabled: true, env: { CHAT_TOKEN: "" }, clear_env: [] },
    ],
    [
      "Disable, with a typed value cleared again",
      () => {
        fireEvent.change(input("Chat CHANNEL"), { target: { value: "x" } });
        fireEvent.change(input("Chat CHANNEL"), { target: { value: "" } });
      },
      "Disable",
      { enabled: false, env: { CHANNEL: "" }, clear_env: [] },
    ],
  ])("sends %s", async (_, act_, button, body) => {
    const engine = page();
    await screen.findByRole("heading", { name: "Chat" });
    act_();
    const target = screen.getByRole("button", { name: button });
    if (button === "Disable") fireEvent.click(target);
    else fireEvent.submit(target.closest("form")!);
    expect(await screen.findByText("Saved. Start or restart the gateway to apply changes.")).toBeTruthy();
    expect(engine.changes()).toEqual([{ method: "PUT", path: "/api/messaging/platforms/chat%20a", body }]);
    await waitFor(() => expect(engine.reads()).toBe(2));
    expect(input("Chat Allowed users").value).toBe("");
  });

  it("keeps typed values across a refresh and after a failed save, which shows on the card", async () => {
    page({
      "PUT /api/messaging/platforms/chat%20a": () => {
        throw new Error("Token rejected");
      },
    });
    await screen.findByRole("heading", { name: "Chat" });
    fireEvent.change(input("Chat Allowed users"), { target: { value: "42" } });
    fireEvent.click(removal("Chat Bot token"));
    fireEvent.click(screen.getByRole("button", { name: "Refresh connections" }));
    await act(async () => {});
    fireEvent.click(screen.getByRole("button", { name: "Disable" }));
    const card = screen.getByRole("heading", { name: "Chat" }).closest("article")!;
    expect((await within(card).findByRole("alert")).textContent).toBe("Token rejected");
    expect(input("Chat Allowed users").value).toBe("42");
    expect(removal("Chat Bot token")).toHaveProperty("checked", true);
  });

  it("shows Disable only for an enabled platform, and opens its instructions through the opener", async () => {
    const engine = scriptedRequest({ "GET /api/messaging/platforms": { platforms: [chat({ enabled: false, docs_url: "file:///etc/passwd" })] } });
    const openLink = vi.fn(async () => {
      throw new Error("Only HTTP and HTTPS links can be opened.");
    });
    render(<MessagingWorkspace request={engine.request} openLink={openLink} />);
    await screen.findByRole("heading", { name: "Chat" });
    // Not a web address: no address in the element, so it is no link for the page to follow.
    const link = screen.getByText("Open setup instructions");
    expect(screen.queryByRole("button", { name: "Disable" })).toBeNull();
    expect(link.getAttribute("href")).toBeNull();
    fireEvent.click(link);
    expect(openLink).toHaveBeenCalledWith("file:///etc/passwd");
    expect((await screen.findByRole("alert")).textContent).toBe("Only HTTP and HTTPS links can be opened.");
  });
});
