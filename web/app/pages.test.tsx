// The Overview, Connection and Activity pages over the stores, with the session core's
// operations and the host commands stubbed.
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { READY, resetStores } from "../chat/testing/stores";
import * as state from "../state";
import { activePage, appStore, companionStore, discoveryStore, patchState, type DiscoveryReport } from "../state";
import { clipboardHost } from "../state/testing/clipboard-host";
import { ActivityPage } from "./ActivityPage";
import { AppRoot } from "./AppRoot";
import { ConnectionPage } from "./ConnectionPage";
import { INSTALLATION_GUIDE_URL } from "./external-links";
import { LOG_LINE_CLIP } from "./LogLines";
import { healthHeading, healthParagraph, OverviewPage } from "./OverviewPage";

vi.mock("../state", async (real) => ({
  ...(await real<typeof import("../state")>()),
  connect: vi.fn(async () => {}),
  disconnect: vi.fn(async () => {}),
  savePreferences: vi.fn(async () => {}),
  openSession: vi.fn(async () => {}),
  discoverEngines: vi.fn(async () => {}),
  setCompanionView: vi.fn(async () => {}),
  openDialog: vi.fn(),
  invoke: vi.fn(),
  startUp: vi.fn(async () => {}),
  subscribeCompanion: vi.fn(async () => () => {}),
}));

const SUGGESTED = '/home/me/My "quoted" Prøject';
const FIRST = '/home/me/My "quoted" Prøject/.venv/bin/corvane';
const report = (executables: string[], warnings: string[] = []): DiscoveryReport => ({
  engines: executables.map((executable, index) => ({
    executable,
    version: `Corvane Agent v0.9.${index}`,
    source: index === 0 ? "Workspace installation" : "User installation",
  })),
  suggestedWorkspace: SUGGESTED,
  warnings,
});

beforeEach(() => {
  resetStores();
  discoveryStore.set({ loading: false });
  for (const mock of Object.values(state)) if (vi.isMockFunction(mock)) mock.mockClear();
});
afterEach(() => {
  resetStores();
  discoveryStore.set({ loading: false });
});

describe("Overview page", () => {
  it.each([
    [{ status: "ready", busy: true }, {}, "Corvane is ready", "Working on your request."],
    [{ status: "ready", busy: false }, { loading: true }, "Corvane is ready", "Research subnets"],
    [{ status: "connecting", busy: false }, { loading: true }, "Connecting to your agent", "Looking for Corvane installations"],
    [{ status: "error", busy: false }, { result: report([FIRST]) }, "Your connection needs attention", "Corvane is installed."],
    [{ status: "idle", busy: false }, {}, "Let’s connect your agent", "Choose a workspace and connect"],
    [{ status: "idle", busy: false }, { result: report([]) }, "Let’s connect your agent", "No Corvane engine was found on this computer."],
    [{ status: "idle", busy: false }, { error: "Cannot find your home folder" }, "Let’s connect your agent", "Choose a workspace and connect"],
  ] as const)("the health card for %j with discovery %j", (app, discovery, heading, paragraph) => {
    expect(healthHeading(app)).toBe(heading);
    expect(healthParagraph({ ...app, discovery: { loading: false, ...discovery } })).toMatch(new RegExp(`^${paragraph}`));
  });

  it("leads to the Connection page until connected, then to the chat", () => {
    const providers = vi.fn();
    render(<OverviewPage providers={providers} />);
    fireEvent.click(screen.getByRole("button", { name: "Set up connection" }));
    expect(activePage.get()).toBe("connection");
    fireEvent.click(screen.getByRole("button", { name: "AI providers" }));
    expect(providers).toHaveBeenCalledTimes(1);
    expect(screen.getByText("No conversations yet.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry connection" })).toBeNull();

    act(() => patchState({ ...READY }));
    fireEvent.click(screen.getByRole("button", { name: "Open chat" }));
    expect(activePage.get()).toBe("chat");
  });

  it("its providers card opens the Settings dialog of the app root", async () => {
    render(<AppRoot />);
    fireEvent.click(screen.getByRole("button", { name: "AI providers" }));
    expect(await screen.findByRole("dialog")).toBeTruthy();
  });

  it("lists five conversations at most, and one opens in the chat", () => {
    resetStores({
      ...READY,
      settings: {
        model: {
          current: "m2",
          options: [
            { id: "m1", label: "Small" },
            { id: "m2", label: "Large <b>model</b>" },
          ],
        },
      },
      sessions: [
        { sessionId: "a", title: "First", updatedAt: "2026-03-01T10:00:00Z" },
        { sessionId: "b", title: null },
        { sessionId: "c", title: "", updatedAt: "not a date" },
        { sessionId: "d" },
        { sessionId: "e" },
        { sessionId: "f", title: "Sixth" },
      ],
    });
    companionStore.set({ view: "dashboard", trayAvailable: true });
    const { container } = render(<OverviewPage providers={() => {}} />);
    const entries = [...container.querySelectorAll(".recent-list button")];
    expect(entries.map((entry) => entry.querySelector(".recent-text")!.firstChild!.textContent)).toEqual([
      "First",
      "Untitled conversation",
      "Untitled conversation",
      "Untitled conversation",
      "Untitled conversation",
    ]);
    const times = entries.map((entry) => entry.querySelector("small")!.textContent);
    expect(times.slice(1)).toEqual(["Saved conversation", "not a date", "Saved conversation", "Saved conversation"]);
    expect(times[0]).toBe(new Date("2026-03-01T10:00:00Z").toLocaleString());
    expect([...container.querySelectorAll(".status-card h3")].map((h) => h.textContent)).toEqual([
      "This computer",
      "Large <b>model</b>",
      "Available in your tray",
    ]);
    fireEvent.click(entries[0]);
    expect(activePage.get()).toBe("chat");
    expect(state.openSession).toHaveBeenCalledWith("a");
  });

  it("offers Retry connection only after a failure, and only with a workspace", () => {
    resetStores({ status: "error", preferences: { cwd: null } });
    render(<OverviewPage providers={() => {}} />);
    const retry = screen.getByRole("button", { name: "Retry connection" }) as HTMLButtonElement;
    expect(retry.disabled).toBe(true);
    act(() => patchState({ preferences: { cwd: "/w" } }));
    fireEvent.click(retry);
    expect(state.connect).toHaveBeenCalledTimes(1);
  });
});

describe("Connection page", () => {
  const field = (id: string) => document.getElementById(id) as HTMLInputElement;
  const advanced = () => document.querySelector<HTMLDetailsElement>(".connection-advanced")!;

  it.each([
    ["nothing saved: both follow the newest result", {}, false, [SUGGESTED, FIRST], ["/other", "/other/corvane"]],
    ["nothing saved, both touched: neither follows", {}, true, ["typed", "typed-engine"], ["typed", "typed-engine"]],
    [
      "both saved: both keep the saved value",
      { cwd: "/saved", executable: "/saved/corvane" },
      false,
      ["/saved", "/saved/corvane"],
      ["/saved", "/saved/corvane"],
    ],
  ])("%s", (_, saved, touch, afterFirst, afterSecond) => {
    resetStores({ preferences: { executable: null, cwd: null, closeToTray: null, ...saved } });
    render(<ConnectionPage />);
    act(() => discoveryStore.set({ loading: false, result: report([FIRST]) }));
    if (touch) {
      fireEvent.change(field("workspace-path"), { target: { value: "typed" } });
      fireEvent.change(field("engine-path"), { target: { value: "typed-engine" } });
    }
    expect([field("workspace-path").value, field("engine-path").value]).toEqual(afterFirst);
    act(() => discoveryStore.set({ loading: false, result: { ...report(["/other/corvane"]), suggestedWorkspace: "/other" } }));
    expect([field("workspace-path").value, field("engine-path").value]).toEqual(afterSecond);
  });

  it("pre-selects the first engine found, marks it recommended, and keeps the list during a new search", () => {
    resetStores({ preferences: { executable: null, cwd: "/w", closeToTray: null } });
    discoveryStore.set({ loading: false, result: report([FIRST, "/usr/bin/corvane"], ["/opt/broken: no version line"]) });
    render(<ConnectionPage />);
    // The engines' own group: the agent setting below has radios of its own.
    const engineRadios = () => within(screen.getByRole("radiogroup", { name: "Installed engines" })).getAllByRole("radio");
    const radios = engineRadios() as HTMLInputElement[];
    expect(radios.map((radio) => radio.checked)).toEqual([true, false]);
    expect([...document.querySelectorAll(".engine-option small")].map((s) => s.textContent)).toEqual([
      "Workspace installation · Recommended",
      "User installation",
    ]);
    expect(document.querySelector(".engine-option code")!.textContent).toBe(FIRST);
    expect(document.querySelector(".discovery-details p")!.textContent).toBe("/opt/broken: no version line");
    fireEvent.click(radios[1]);
    expect(field("engine-path").value).toBe("/usr/bin/corvane");
    expect(document.querySelector(".engine-option.selected code")!.textContent).toBe("/usr/bin/corvane");

    act(() => discoveryStore.set({ ...discoveryStore.get(), loading: true }));
    expect(screen.getByRole("status").textContent).toBe("Searching for installed Corvane engines…");
    expect(engineRadios()).toHaveLength(2);
    expect((screen.getByRole("button", { name: "Search again" }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("opens the manual section while no engine is listed and closes it when engines arrive", () => {
    resetStores({ preferences: { executable: null, cwd: null, closeToTray: null } });
    render(<ConnectionPage />);
    expect(advanced().open).toBe(true);
    expect(screen.getByRole("status").textContent).toBe("No working engine found. Choose another workspace or browse to an installation below.");
    act(() => discoveryStore.set({ loading: false, result: report([FIRST]) }));
    expect(advanced().open).toBe(false);
    act(() => discoveryStore.set({ loading: false, error: "Cannot find your home folder" }));
    expect(advanced().open).toBe(true);
    expect(screen.getByRole("status").textContent).toBe("Cannot find your home folder");
  });

  it("saves the trimmed fields, an empty engine field as null, and the close-to-tray choice", async () => {
    resetStores({ preferences: { executable: "/old/corvane", cwd: null, closeToTray: false } });
    companionStore.set({ view: "dashboard", trayAvailable: true });
    render(<ConnectionPage />);
    const save = screen.getByRole("button", { name: "Save & connect" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(field("workspace-path"), { target: { value: `  ${SUGGESTED} ` } });
    fireEvent.change(field("engine-path"), { target: { value: "   " } });
    const tray = screen.getByRole("checkbox") as HTMLInputElement;
    expect(tray.checked).toBe(false);
    fireEvent.click(tray);
    fireEvent.click(save);
    await waitFor(() => expect(state.savePreferences).toHaveBeenCalledWith({ executable: null, cwd: SUGGESTED, closeToTray: true }));
  });

  it("shows a failed action in its own error line and frees the form", async () => {
    resetStores({ ...READY });
    vi.mocked(state.disconnect).mockRejectedValueOnce(new Error("Wait for the current operation to finish."));
    render(<ConnectionPage />);
    expect(screen.getByText("Connected", { selector: ".status-pill" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Disconnect" }));
    const alert = await screen.findByRole("alert");
    expect(alert.textContent).toBe("Wait for the current operation to finish.");
    expect((screen.getByRole("button", { name: "Reconnect" }) as HTMLButtonElement).disabled).toBe(false);

    vi.mocked(state.invoke).mockRejectedValueOnce(new Error("Only HTTP and HTTPS links can be opened."));
    fireEvent.click(screen.getByRole("button", { name: "Open installation guide" }));
    await waitFor(() => expect(screen.getByRole("alert").textContent).toBe("Only HTTP and HTTPS links can be opened."));
    expect(state.invoke).toHaveBeenCalledWith("open_external", { url: INSTALLATION_GUIDE_URL });
  });

  it("browsing picks a folder, searches it, and picks an engine file", async () => {
    resetStores({ preferences: { executable: null, cwd: null, closeToTray: null } });
    vi.mocked(state.openDialog).mockResolvedValueOnce(SUGGESTED).mockResolvedValueOnce(null).mockResolvedValueOnce(FIRST);
    render(<ConnectionPage />);
    const [browseFolder, browseFile] = screen.getAllByRole("button", { name: "Browse…" });
    fireEvent.click(browseFolder);
    await waitFor(() => expect(field("workspace-path").value).toBe(SUGGESTED));
    expect(state.openDialog).toHaveBeenLastCalledWith({ directory: true });
    expect(state.discoverEngines).toHaveBeenLastCalledWith(SUGGESTED);
    fireEvent.click(browseFile);
    await waitFor(() => expect((browseFile as HTMLButtonElement).disabled).toBe(false));
    expect(field("engine-path").value).toBe("");
    fireEvent.click(browseFile);
    await waitFor(() => expect(field("engine-path").value).toBe(FIRST));
    expect(state.openDialog).toHaveBeenLastCalledWith();
    fireEvent.blur(field("workspace-path"));
    expect(state.discoverEngines).toHaveBeenCalledTimes(2);
  });

  it("leaving the workspace field searches again only when its text changed", () => {
    resetStores({ preferences: { executable: null, cwd: SUGGESTED, closeToTray: null } });
    render(<ConnectionPage />);
    const workspace = field("workspace-path");
    for (const [typed, calls] of [
      [SUGGESTED, 0],
      [`${SUGGESTED}/other`, 1],
      [`${SUGGESTED}/other`, 1],
    ] as const) {
      fireEvent.focus(workspace);
      fireEvent.change(workspace, { target: { value: typed } });
      fireEvent.blur(workspace);
      expect(state.discoverEngines).toHaveBeenCalledTimes(calls);
    }
  });

  it("without a tray the close-to-tray box is disabled and says closing quits", () => {
    render(<ConnectionPage />);
    expect((screen.getByRole("checkbox") as HTMLInputElement).disabled).toBe(true);
    expect(screen.getByText("Tray unavailable in this desktop session. Closing the window will quit.")).toBeTruthy();
    expect([...document.querySelectorAll(".engine-details dd")].map((dd) => dd.textContent)).toEqual([
      "Local · Native ACP",
      "Not connected",
      "Not selected",
    ]);
  });
});

describe("Activity page", () => {
  it("shows the log lines as text, or that there are none, and copies them", async () => {
    const clipboard = clipboardHost();
    vi.mocked(state.invoke).mockImplementation(clipboard.invoke);
    const { container } = render(<ActivityPage />);
    expect(container.querySelector("pre")!.textContent).toBe("No engine output yet.");
    act(() => patchState({ logs: ["<b>warning</b>", "second"] }));
    expect(container.querySelector("pre")!.textContent).toBe("<b>warning</b>\nsecond");
    expect(container.querySelector("pre b")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Copy logs" }));
    await waitFor(() => expect(clipboard.copied).toEqual(["<b>warning</b>\nsecond"]));

    clipboard.refusal = "The desktop has no clipboard.";
    fireEvent.click(screen.getByRole("button", { name: "Copy logs" }));
    await waitFor(() => expect(appStore.get().error).toBe("The desktop has no clipboard."));
  });

  it("shows a line past its size clipped, the rest on request, and copies it whole", async () => {
    const clipboard = clipboardHost();
    vi.mocked(state.invoke).mockImplementation(clipboard.invoke);
    const long = "x".repeat(LOG_LINE_CLIP) + "tail of the line";
    const { container } = render(<ActivityPage />);
    act(() => patchState({ logs: ["short", long] }));
    const pre = container.querySelector("pre")!;
    expect(pre.textContent).not.toContain("tail of the line");
    const showRest = screen.getByRole("button", { name: /^… Show the rest/ });
    showRest.focus();
    fireEvent.click(showRest);
    expect(pre.textContent).toBe(`short\n${long}`);
    // The control has gone; its focus stays with the line, not the page.
    expect(document.activeElement).toBe(container.querySelector(".clipped-text"));
    fireEvent.click(screen.getByRole("button", { name: "Copy logs" }));
    await waitFor(() => expect(clipboard.copied).toEqual([`short\n${long}`]));
  });

  it("shows the rest of a very long line in slices, saying how much is left, until it is whole", async () => {
    const long = `${"word ".repeat(400_000)}end`;
    const { container } = render(<ActivityPage />);
    act(() => patchState({ logs: [long] }));
    fireEvent.click(screen.getByRole("button", { name: /^… Show the rest/ }));
    const pre = container.querySelector("pre")!;
    expect([pre.textContent!.length < long.length, container.querySelector(".show-rest")!.textContent]).toEqual([
      true,
      expect.stringMatching(/^… Showing the rest \(.+ to go\)$/),
    ]);
    // Eight slices of a 2 MB text, each laid out by the DOM emulation: on a loaded machine
    // that takes seconds, so the wait is for the text, not for a time.
    await waitFor(() => expect(pre.textContent).toBe(long), { timeout: 25_000 });
    expect(container.querySelector(".show-rest")).toBeNull();
  });
});
