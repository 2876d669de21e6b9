import "../chat/testing/dom-compat";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as state from "../state";
import { activePage, appStore, companionStore, patchState, type PendingApproval } from "../state";
import { READY, resetStores } from "../chat/testing/stores";
import { AppRoot } from "./AppRoot";
import { connectionLabel } from "./navigation";

vi.mock("../state", async (real) => ({
  ...(await real<typeof import("../state")>()),
  startUp: vi.fn(async () => {}),
  subscribeCompanion: vi.fn(),
  setCompanionView: vi.fn(),
  invoke: vi.fn(),
  newChat: vi.fn(),
}));

const approval = {
  id: 1,
  request: { sessionId: "s1", toolCall: { toolCallId: "t" }, options: [] },
} as unknown as PendingApproval;

let unsubscribe: ReturnType<typeof vi.fn<() => void>>;

beforeEach(() => {
  resetStores(READY);
  unsubscribe = vi.fn<() => void>();
  vi.mocked(state.subscribeCompanion).mockReset().mockResolvedValue(unsubscribe);
  vi.mocked(state.invoke).mockReset();
  vi.mocked(state.startUp).mockClear();
  vi.mocked(state.newChat).mockClear();
});
afterEach(() => resetStores());

describe("app root", () => {
  it("starts the session core and the companion subscription once, and removes it on unmount", async () => {
    const { unmount } = render(<AppRoot />);
    await waitFor(() => expect(state.subscribeCompanion).toHaveBeenCalledTimes(1));
    expect(state.startUp).toHaveBeenCalledTimes(1);
    await act(async () => {});
    unmount();
    expect(unsubscribe).toHaveBeenCalledTimes(1);
  });

  it("unmounted before the subscription answers, it removes it as soon as it arrives", async () => {
    let resolve!: (stop: () => void) => void;
    vi.mocked(state.subscribeCompanion).mockReturnValue(new Promise((r) => (resolve = r)));
    render(<AppRoot />).unmount();
    resolve(unsubscribe);
    await waitFor(() => expect(unsubscribe).toHaveBeenCalledTimes(1));
  });

  it("a failed subscription shows in the banner, which its button dismisses", async () => {
    vi.mocked(state.subscribeCompanion).mockRejectedValue("Window unavailable");
    render(<AppRoot />);
    const banner = await screen.findByRole("alert");
    expect(banner.textContent).toBe("Window unavailable");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss error" }));
    expect(appStore.get().error).toBeNull();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("the navigation switches pages while the one chat stays mounted", () => {
    const { container } = render(<AppRoot />);
    const host = container.querySelector<HTMLElement>(".chat-host")!;
    expect(host.hidden).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Chat" }));
    expect(activePage.get()).toBe("chat");
    expect(screen.getByRole("button", { name: "Chat" }).getAttribute("aria-current")).toBe("page");
    expect(container.querySelector(".chat-host")).toBe(host);
    expect(host.hidden).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Scheduled jobs" }));
    expect(container.querySelector(".chat-host")).toBe(host);
    expect(host.hidden).toBe(true);
  });

  it("the approval notice shows on other pages only, and leads to the chat", () => {
    patchState({ approvals: [approval] });
    render(<AppRoot />);
    fireEvent.click(screen.getByRole("button", { name: "Corvane needs your approval. Review request →" }));
    expect(activePage.get()).toBe("chat");
    expect(screen.queryByText(/needs your approval/)).toBeNull();
  });

  it("the quick view shows only the chat, active, without navigation or notices", () => {
    companionStore.set({ view: "quick", trayAvailable: true });
    patchState({ approvals: [approval] });
    const { container } = render(<AppRoot />);
    expect(container.firstElementChild!.className).toBe("companion-shell compact");
    expect(container.querySelector(".companion-nav")).toBeNull();
    expect(screen.queryByText(/needs your approval/)).toBeNull();
    expect(container.querySelector<HTMLElement>(".chat-host")!.hidden).toBe(false);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Quick Chat");
  });

  it("the account gate replaces the chat on every page but Connection", () => {
    patchState({ account: "required" });
    activePage.set("chat");
    const { container } = render(<AppRoot />);
    expect(container.querySelector(".chat-host")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Connection" }));
    expect(container.querySelector(".chat-host")).not.toBeNull();
  });

  it("Open web dashboard waits for an engine and a workspace, and reports a failure", async () => {
    vi.mocked(state.invoke).mockRejectedValue(new Error("Dashboard startup timed out. See /tmp/dashboard.log"));
    render(<AppRoot />);
    const open = screen.getByRole("button", { name: "Open web dashboard" }) as HTMLButtonElement;
    expect(open.disabled).toBe(true);
    act(() => patchState({ engine: "/opt/corvane" }));
    fireEvent.click(open);
    expect(state.invoke).toHaveBeenCalledWith("dashboard_open", {
      executable: "/opt/corvane",
      cwd: "/home/me/subnet-project",
      session: null,
    });
    await waitFor(() => expect(appStore.get().error).toBe("Dashboard startup timed out. See /tmp/dashboard.log"));
  });

  it("with Settings open the chat is inactive; closing it gives the keys back", () => {
    activePage.set("chat");
    render(<AppRoot />);
    fireEvent.click(screen.getByRole("button", { name: "Settings & providers" }));
    expect(screen.getByRole("dialog", { name: "Settings" })).toBeTruthy();
    fireEvent.keyDown(document.body, { key: "n", ctrlKey: true });
    expect(state.newChat).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    fireEvent.keyDown(document.body, { key: "n", ctrlKey: true });
    expect(state.newChat).toHaveBeenCalledTimes(1);
  });

  it("shows the version in the footer", () => {
    render(<AppRoot />);
    expect(screen.getByText("CORVANE COMPANION · 0.25.3")).toBeTruthy();
  });
});

describe("connection label", () => {
  it.each([
    ["ready", true, "Working"],
    ["ready", false, "Connected"],
    ["connecting", false, "Connecting…"],
    ["error", true, "Needs attention"],
    ["idle", false, "Disconnected"],
  ] as const)("%s, busy %s: %s", (status, busy, label) => {
    expect(connectionLabel({ status, busy })).toBe(label);
  });
});
