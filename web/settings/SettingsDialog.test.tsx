import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { READY, resetStores } from "../chat/testing/stores";
import * as state from "../state";
import { discoveryStore, patchState, type DiscoveryReport } from "../state";
import { ACCOUNT_PAGE_URL } from "./account-service";
import { SettingsDialog } from "./SettingsDialog";

vi.mock("../state", async (real) => ({
  ...(await real<typeof import("../state")>()),
  callExtension: vi.fn(),
  invoke: vi.fn(),
  connect: vi.fn(async () => {}),
  savePreferences: vi.fn(async () => {}),
  openDialog: vi.fn(),
}));

const ALPHA = { id: "alpha", name: "Alpha", description: "Models behind an API key", configured: true, signIn: false, envVar: "ALPHA_API_KEY" };
const BETA = { id: "beta", name: "Beta", description: "Models behind a device sign-in", configured: false, signIn: true, envVar: null };
const GAMMA = { id: "gamma", name: "Gamma", description: "Needs a key", configured: false, signIn: false, envVar: "GAMMA_API_KEY" };
const FLOW = { flowId: "flow-1", userCode: "BETA-2001", verificationUrl: "https://example.invalid/oauth/device" };

/** Extension answers by name; a function gets the params. */
let answers: Record<string, unknown>;
const callExtension = vi.mocked(state.callExtension);
const extensionCalls = (name: string) => callExtension.mock.calls.filter(([called]) => called === name).map(([, params]) => params);

beforeEach(() => {
  vi.useFakeTimers();
  resetStores({ ...READY, engine: "/opt/corvane/bin/corvane" });
  discoveryStore.set({ loading: false });
  answers = {
    "providers.list": { providers: [ALPHA, BETA, GAMMA], current: "beta" },
    "providers.set": { ok: true },
    "oauth.start": FLOW,
    "oauth.poll": { status: "pending" },
    "oauth.cancel": { ok: true },
  };
  callExtension.mockReset().mockImplementation(async (name, params) => {
    const answer = answers[name];
    return typeof answer === "function" ? answer(params) : answer;
  });
  vi.mocked(state.invoke).mockReset().mockResolvedValue(null);
  vi.mocked(state.connect).mockClear();
  vi.mocked(state.savePreferences).mockReset().mockResolvedValue();
  vi.mocked(state.openDialog).mockReset();
});
afterEach(() => {
  resetStores();
  vi.useRealTimers();
});

async function open() {
  const close = vi.fn();
  const view = render(<SettingsDialog close={close} />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  return { close, view };
}
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
// Inside its label, the DOM emulation names the browse button after the label.
const browseButton = () => screen.getByText("Browse") as HTMLButtonElement;
const providerSelect = () => screen.getByRole("combobox", { name: "Provider" }) as HTMLSelectElement;
const keyField = () => screen.getByLabelText("API key") as HTMLInputElement;
const pathField = () => screen.getByRole("textbox", { name: /Corvane executable/ }) as HTMLInputElement;
const choose = (id: string) => fireEvent.change(providerSelect(), { target: { value: id } });
const errorLine = () => screen.queryByRole("alert")?.textContent;

describe("providers", () => {
  it("lists the providers in order, the current one chosen, and shows its description and sign-in", async () => {
    await open();
    expect([...providerSelect().options].map((option) => [option.value, option.textContent])).toEqual([
      ["alpha", "Alpha · configured"],
      ["beta", "Beta"],
      ["gamma", "Gamma"],
    ]);
    expect(providerSelect().value).toBe("beta");
    expect(screen.getByText("Models behind a device sign-in")).toBeTruthy();
    expect(button("Sign in with Beta")).toBeTruthy();
  });

  it.each([
    ["no answer yet", new Promise(() => {})],
    ["no provider", { providers: [] }],
    ["an answer that is not a list", "nonsense"],
  ])("with %s shows the setup hint and no sign-in or key form", async (_, answer) => {
    answers["providers.list"] = answer;
    const { view } = await open();
    expect(view.container.textContent).toContain("Use this provider’s login in corvane setup, then Refresh.");
    expect(screen.queryByRole("button", { name: /Sign in with|Connect provider/ })).toBeNull();
  });

  it("lists records with missing or mistyped fields without breaking", async () => {
    answers["providers.list"] = { providers: [{ id: "bare" }, null, { name: 7, signIn: 1 }, "text"], current: 5 };
    await open();
    expect([...providerSelect().options].map((option) => option.textContent)).toEqual(["bare", ""]);
    expect(providerSelect().value).toBe("bare");
    expect(screen.getByText(/Use this provider’s login in/)).toBeTruthy();
  });

  it("a failed list shows in the error line and the dialog stays usable", async () => {
    answers["providers.list"] = () => Promise.reject(new Error("Connect the engine first."));
    await open();
    expect(errorLine()).toBe("Connect the engine first.");
    expect(button("Manage Corvane account").disabled).toBe(false);
  });

  it("choosing another provider empties the API key", async () => {
    await open();
    choose("alpha");
    fireEvent.change(keyField(), { target: { value: "sk-typed" } });
    choose("gamma");
    expect(keyField().value).toBe("");
  });

  it.each([
    ["a configured provider with no key keeps the saved one", "alpha", "", true, ""],
    ["a key with surrounding spaces is sent with them", "gamma", "  sk-1  ", true, "  sk-1  "],
    ["an unconfigured provider needs a key", "gamma", "", false, null],
    ["a blank key is no key", "gamma", "   ", false, null],
  ])("%s", async (_, id, key, enabled, sent) => {
    const { close } = await open();
    choose(id);
    expect(keyField().placeholder).toBe(id === "alpha" ? "Leave empty to use the saved key" : "Paste API key");
    fireEvent.change(keyField(), { target: { value: key } });
    expect(button("Connect provider").disabled).toBe(!enabled);
    if (!enabled) return;
    fireEvent.click(button("Connect provider"));
    await advance(0);
    expect(extensionCalls("providers.set")).toEqual([{ providerId: id, apiKey: sent }]);
    expect(state.connect).toHaveBeenCalledTimes(1);
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("a refused key shows the engine's text and keeps the dialog open", async () => {
    answers["providers.set"] = () => Promise.reject(new Error("Unknown provider: gamma"));
    const { close } = await open();
    choose("gamma");
    fireEvent.change(keyField(), { target: { value: "sk" } });
    fireEvent.click(button("Connect provider"));
    await advance(0);
    expect([errorLine(), close.mock.calls.length, vi.mocked(state.connect).mock.calls.length]).toEqual(["Unknown provider: gamma", 0, 0]);
  });
});

describe("the provider device flow", () => {
  async function startFlow() {
    const opened = await open();
    fireEvent.click(button("Sign in with Beta"));
    await advance(0);
    return opened;
  }

  it("shows the code, polls every 2 s, and on done cancels the flow once, reconnects and closes", async () => {
    let polls = 0;
    answers["oauth.poll"] = () => ({ status: ++polls < 3 ? "pending" : "done" });
    const { close, view } = await startFlow();
    expect(view.container.querySelector(".sign-in strong")!.textContent).toBe("BETA-2001");
    expect([providerSelect().disabled, button("Sign in with Beta").disabled, button("Cancel sign-in").disabled]).toEqual([true, true, false]);
    fireEvent.click(button("Open sign-in page"));
    await advance(0);
    expect(state.invoke).toHaveBeenCalledWith("open_external", { url: FLOW.verificationUrl });
    await advance(1999);
    expect(extensionCalls("oauth.poll")).toEqual([]);
    await advance(1);
    expect(extensionCalls("oauth.poll")).toEqual([{ flowId: "flow-1" }]);
    await advance(4000);
    expect(extensionCalls("oauth.poll").length).toBe(3);
    expect(extensionCalls("oauth.cancel")).toEqual([{ flowId: "flow-1" }]);
    expect(state.connect).toHaveBeenCalledTimes(1);
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("on done the cancel goes out before the reconnect, which a silent engine holds back 2 s at most", async () => {
    answers["oauth.poll"] = { status: "done" };
    answers["oauth.cancel"] = () => new Promise(() => {});
    await startFlow();
    await advance(2000);
    expect([extensionCalls("oauth.cancel").length, vi.mocked(state.connect).mock.calls.length]).toEqual([1, 0]);
    await advance(2000);
    expect(state.connect).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["another status with an error", () => ({ status: "failed", error: "The provider refused the sign-in." }), "The provider refused the sign-in."],
    ["another status without an error", () => ({ status: "expired", error: null }), "Sign-in failed. Please try again."],
    ["a failed poll", () => Promise.reject(new Error("The engine did not respond.")), "The engine did not respond."],
    ["a failure with an empty text", () => Promise.reject(new Error("")), undefined],
  ])("%s ends the flow with its text and cancels it once", async (_, poll, text) => {
    answers["oauth.poll"] = poll;
    const { close } = await startFlow();
    await advance(10_000);
    expect(extensionCalls("oauth.poll").length).toBe(1);
    expect(extensionCalls("oauth.cancel")).toEqual([{ flowId: "flow-1" }]);
    expect([errorLine(), screen.queryByText("BETA-2001"), close.mock.calls.length]).toEqual([text, null, 0]);
    expect(button("Sign in with Beta").disabled).toBe(false);
  });

  it.each([
    ["Cancel sign-in", () => fireEvent.click(button("Cancel sign-in"))],
    ["closing the dialog", (view: ReturnType<typeof render>) => view.unmount()],
  ])("%s sends one cancel and no further poll, even with a poll in flight", async (_, end) => {
    let answerPoll!: (answer: unknown) => void;
    answers["oauth.poll"] = () => new Promise((resolve) => (answerPoll = resolve));
    const { view } = await startFlow();
    await advance(2000);
    act(() => end(view));
    await act(async () => answerPoll({ status: "done" }));
    await advance(10_000);
    expect(extensionCalls("oauth.poll").length).toBe(1);
    expect(extensionCalls("oauth.cancel")).toEqual([{ flowId: "flow-1" }]);
    expect(state.connect).not.toHaveBeenCalled();
  });

  it("a dialog gone when the start answers cancels that flow and shows no code", async () => {
    let answerStart!: (answer: unknown) => void;
    answers["oauth.start"] = () => new Promise((resolve) => (answerStart = resolve));
    const { view } = await open();
    fireEvent.click(button("Sign in with Beta"));
    view.unmount();
    await act(async () => answerStart(FLOW));
    await advance(10_000);
    expect(extensionCalls("oauth.cancel")).toEqual([{ flowId: "flow-1" }]);
    expect(extensionCalls("oauth.poll")).toEqual([]);
  });

  it("an incomplete start answer fails clearly and cancels the flow it named", async () => {
    answers["oauth.start"] = { flowId: "flow-9", userCode: null };
    await startFlow();
    expect(errorLine()).toBe("The engine sent an incomplete sign-in code. Try again.");
    expect(extensionCalls("oauth.cancel")).toEqual([{ flowId: "flow-9" }]);
  });
});

describe("updates and account", () => {
  it("Manage engine updates waits for an engine and a workspace", async () => {
    patchState({ engine: "" });
    await open();
    expect(button("Manage engine updates").disabled).toBe(true);
    act(() => patchState({ engine: "/opt/corvane/bin/corvane", preferences: { cwd: null } }));
    expect(button("Manage engine updates").disabled).toBe(true);
  });

  it("Manage engine updates holds the dialog until the dashboard is ready, and shows its failure", async () => {
    let fail!: (error: Error) => void;
    vi.mocked(state.invoke).mockReturnValue(new Promise((_, reject) => (fail = reject)));
    const { close } = await open();
    fireEvent.click(button("Manage engine updates"));
    expect(state.invoke).toHaveBeenCalledWith("dashboard_open", {
      executable: "/opt/corvane/bin/corvane",
      cwd: "/home/me/subnet-project",
      session: null,
    });
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".modal-shade")!);
    expect([close.mock.calls.length, button("Close settings").disabled, button("Save and reconnect").disabled]).toEqual([0, true, true]);
    expect(button("Manage Corvane account").disabled).toBe(false);
    await act(async () => fail(new Error("Dashboard startup timed out. See /logs/dashboard.log")));
    expect(errorLine()).toBe("Dashboard startup timed out. See /logs/dashboard.log");
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("Manage Corvane account opens the account page", async () => {
    await open();
    fireEvent.click(button("Manage Corvane account"));
    expect(state.invoke).toHaveBeenCalledWith("open_external", { url: ACCOUNT_PAGE_URL });
    expect(ACCOUNT_PAGE_URL).toMatch(/^https:\/\/[^/]+\/account$/);
  });
});

describe("the engine path", () => {
  const report = (executable?: string): DiscoveryReport => ({
    engines: executable ? [{ executable, version: "Corvane Agent v0.9.0", source: "User installation" }] : [],
    suggestedWorkspace: "/home/me/suggested",
    warnings: [],
  });

  it("follows discovery until the user types", async () => {
    discoveryStore.set({ loading: false, result: report("/found/first") });
    await open();
    expect(pathField().value).toBe("/found/first");
    act(() => discoveryStore.set({ loading: false, result: report() }));
    expect(pathField().value).toBe("");
    act(() => discoveryStore.set({ loading: false, result: report("/found/again") }));
    expect(pathField().value).toBe("/found/again");
    fireEvent.change(pathField(), { target: { value: "/typed" } });
    act(() => discoveryStore.set({ loading: false, result: report("/found/later") }));
    expect(pathField().value).toBe("/typed");
  });

  it("a saved executable is kept whatever discovery finds", async () => {
    patchState({ preferences: { ...READY.preferences, executable: "/saved/corvane" } });
    discoveryStore.set({ loading: false, result: report("/found/first") });
    await open();
    act(() => discoveryStore.set({ loading: false, result: report("/found/again") }));
    expect(pathField().value).toBe("/saved/corvane");
  });

  it.each([
    ["a path of spaces saves auto-detect", "   ", null],
    ["a path is saved trimmed", "  /opt/x/corvane ", "/opt/x/corvane"],
  ])("%s, then closes", async (_, typed, executable) => {
    const { close } = await open();
    fireEvent.change(pathField(), { target: { value: typed } });
    fireEvent.click(button("Save and reconnect"));
    await advance(0);
    expect(state.savePreferences).toHaveBeenCalledWith({ ...READY.preferences, executable });
    expect(close).toHaveBeenCalledTimes(1);
  });

  it("without a workspace saves the suggested one", async () => {
    patchState({ preferences: { executable: null, cwd: null, closeToTray: false } });
    discoveryStore.set({ loading: false, result: report("/found/first") });
    await open();
    fireEvent.click(button("Save and reconnect"));
    await advance(0);
    expect(state.savePreferences).toHaveBeenCalledWith({ executable: "/found/first", cwd: "/home/me/suggested", closeToTray: false });
  });

  it("a refused save shows its text and leaves the dialog open", async () => {
    vi.mocked(state.savePreferences).mockRejectedValue(new Error("Wait for the current operation to finish."));
    const { close } = await open();
    fireEvent.click(button("Save and reconnect"));
    await advance(0);
    expect([errorLine(), close.mock.calls.length]).toEqual(["Wait for the current operation to finish.", 0]);
  });

  it.each([
    ["a chosen file sets the path", "/picked/corvane", "/picked/corvane"],
    ["a cancelled chooser changes nothing", null, "/found/first"],
  ])("Browse: %s", async (_, chosen, path) => {
    discoveryStore.set({ loading: false, result: report("/found/first") });
    vi.mocked(state.openDialog).mockResolvedValue(chosen);
    await open();
    fireEvent.click(browseButton());
    await advance(0);
    expect(state.openDialog).toHaveBeenCalledWith({ directory: false, title: "Choose the Corvane executable" });
    expect(pathField().value).toBe(path);
  });

  it("every engine control is off while the session core is busy, the path field excepted", async () => {
    patchState({ status: "connecting" });
    await open();
    expect([browseButton(), button("Save and reconnect"), button("Manage engine updates")].map((control) => control.disabled)).toEqual([
      true,
      true,
      true,
    ]);
    expect([pathField().disabled, providerSelect().disabled, button("Close settings").disabled]).toEqual([false, true, false]);
  });
});
