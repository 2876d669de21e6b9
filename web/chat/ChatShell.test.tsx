import "./testing/dom-compat";
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as state from "../state";
import { appStore, companionStore, composerDraft, patchState } from "../state";
import { ChatShell } from "./ChatShell";
import { READY, resetStores } from "./testing/stores";

vi.mock("../state", async (real) => ({
  ...(await real<typeof import("../state")>()),
  newChat: vi.fn(),
  cancelPrompt: vi.fn(),
  sendPrompt: vi.fn(),
  hideCompanion: vi.fn(),
  openSession: vi.fn(),
  listSessions: vi.fn(async () => {}),
  savePreferences: vi.fn(async () => {}),
  openDialog: vi.fn(),
  connect: vi.fn(),
  setCompanionView: vi.fn(),
  applySetting: vi.fn(async () => {}),
}));

const operations = [
  state.newChat,
  state.cancelPrompt,
  state.sendPrompt,
  state.hideCompanion,
  state.openSession,
  state.listSessions,
  state.savePreferences,
  state.openDialog,
  state.connect,
  state.applySetting,
].map((operation) => vi.mocked(operation));

beforeEach(() => {
  resetStores(READY);
  operations.forEach((operation) => operation.mockClear());
});
afterEach(() => resetStores());

const show = (active = true) => render(<ChatShell active={active} />);
const key = (init: KeyboardEventInit) => act(() => void fireEvent.keyDown(document.body, init));
const textArea = () => screen.getByRole("textbox", { name: "Message Corvane" }) as HTMLTextAreaElement;

describe("keyboard shortcuts", () => {
  it.each([
    ["Ctrl+N", { key: "n", ctrlKey: true }],
    ["Ctrl+Shift+N", { key: "N", ctrlKey: true, shiftKey: true }],
    ["⌘+N", { key: "n", metaKey: true }],
  ])("%s starts a new chat when not locked", (_, init) => {
    show();
    key(init);
    expect(state.newChat).toHaveBeenCalledTimes(1);
  });

  it("Ctrl+N does nothing while a turn runs; Escape then stops it", () => {
    patchState({ busy: true });
    show();
    key({ key: "n", ctrlKey: true });
    key({ key: "Escape" });
    expect(state.newChat).not.toHaveBeenCalled();
    expect(state.cancelPrompt).toHaveBeenCalledTimes(1);
  });

  it("Escape in the quick view hides the window, even while a turn runs", () => {
    companionStore.set({ view: "quick", trayAvailable: true });
    patchState({ busy: true });
    show();
    key({ key: "Escape" });
    expect(state.hideCompanion).toHaveBeenCalledTimes(1);
    expect(state.cancelPrompt).not.toHaveBeenCalled();
  });

  it("Escape with the drawer open only closes the drawer", () => {
    patchState({ busy: true });
    const { container } = show();
    fireEvent.click(screen.getByRole("button", { name: "Conversations" }));
    expect(container.firstElementChild!.className).toBe("chat-shell show-history");
    key({ key: "Escape" });
    expect(container.firstElementChild!.className).toBe("chat-shell");
    expect(state.cancelPrompt).not.toHaveBeenCalled();
  });

  it("an inactive chat (Settings open) handles no keys", () => {
    companionStore.set({ view: "quick", trayAvailable: true });
    patchState({ busy: true });
    show(false);
    key({ key: "Escape" });
    key({ key: "n", ctrlKey: true });
    expect([state.hideCompanion, state.cancelPrompt, state.newChat].map((f) => vi.mocked(f).mock.calls.length)).toEqual([0, 0, 0]);
  });

  it("Escape in an open model menu closes the menu and leaves the quick window shown", () => {
    companionStore.set({ view: "quick", trayAvailable: true });
    patchState({
      settings: {
        model: {
          current: "a",
          options: [
            { id: "a", label: "A" },
            { id: "b", label: "B" },
          ],
        },
      },
    });
    const { container } = show();
    fireEvent.click(container.querySelector(".model-button")!);
    fireEvent.keyDown(screen.getByRole("combobox"), { key: "Escape" });
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(state.hideCompanion).not.toHaveBeenCalled();
  });
});

describe("composer", () => {
  it("sends the text exactly as typed, empties the composer and keeps the focus", () => {
    show();
    fireEvent.change(textArea(), { target: { value: "  gm subnet 1  \n" } });
    fireEvent.keyDown(textArea(), { key: "Enter" });
    expect(state.sendPrompt).toHaveBeenCalledWith("  gm subnet 1  \n");
    expect(composerDraft.get()).toBe("");
    expect(document.activeElement).toBe(textArea());
  });

  it("Shift+Enter is left to the text area; blank text sends nothing", () => {
    show();
    fireEvent.change(textArea(), { target: { value: " \n  " } });
    expect(fireEvent.keyDown(textArea(), { key: "Enter", shiftKey: true })).toBe(true);
    expect(fireEvent.keyDown(textArea(), { key: "Enter" })).toBe(false);
    expect((screen.getByRole("button", { name: "Send message" }) as HTMLButtonElement).disabled).toBe(true);
    expect(state.sendPrompt).not.toHaveBeenCalled();
  });

  it("while a turn runs: Stop replaces Send, Enter keeps the text, the pickers are locked", () => {
    patchState({ busy: true, settings: { model: { current: "a", options: [{ id: "a", label: "A" }] } } });
    const { container } = show();
    fireEvent.change(textArea(), { target: { value: "next question" } });
    fireEvent.keyDown(textArea(), { key: "Enter" });
    expect(composerDraft.get()).toBe("next question");
    expect(textArea().disabled).toBe(false);
    expect(screen.queryByRole("button", { name: "Send message" })).toBeNull();
    expect((container.querySelector(".model-button") as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "New chat ⌘ / Ctrl N" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(state.cancelPrompt).toHaveBeenCalled();
  });

  it("a mode change and an effort pick go to the session core", () => {
    patchState({
      settings: {
        mode: {
          current: "ask",
          options: [
            { id: "ask", label: "Ask" },
            { id: "auto", label: "Auto" },
          ],
        },
        effort: {
          current: "low",
          options: [
            { id: "low", label: "Low" },
            { id: "high", label: "High" },
          ],
          configId: "effort",
        },
      },
    });
    show();
    fireEvent.change(screen.getByRole("combobox", { name: "Edit permissions" }), { target: { value: "auto" } });
    fireEvent.click(screen.getByRole("button", { name: /^Reasoning effort/ }));
    fireEvent.click(screen.getByRole("option", { name: /High/ }));
    expect(vi.mocked(state.applySetting).mock.calls).toEqual([
      ["mode", "auto"],
      ["effort", "high"],
    ]);
  });

  it("says how to begin when there is no workspace", () => {
    resetStores({ status: "idle" });
    show();
    expect(screen.getByRole("status").textContent).toBe("Choose a project to begin");
    expect(textArea().placeholder).toBe("Connect Corvane to start a conversation…");
    expect((screen.getByRole("button", { name: "Refresh" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByTitle("Choose a project").textContent).toBe("Choose a projectProject folder");
  });
});

describe("conversations and project", () => {
  const sessions = [
    { sessionId: "s1", title: "Subnet review", updatedAt: "2025-01-27T10:00:00Z" },
    { sessionId: "s2", title: "Metagraph" },
  ];

  it("opens a listed conversation and closes the drawer", () => {
    patchState({ sessions });
    const { container } = show();
    fireEvent.click(screen.getByRole("button", { name: "Conversations" }));
    fireEvent.click(screen.getByRole("button", { name: /Metagraph/ }));
    expect(state.openSession).toHaveBeenCalledWith("s2");
    expect(container.querySelector(".history-item.selected")?.textContent).toContain("Subnet review");
    expect(container.firstElementChild!.className).toBe("chat-shell");
  });

  it("a search that matches nothing hides every conversation without the empty text", () => {
    patchState({ sessions });
    const { container } = show();
    fireEvent.change(screen.getByRole("textbox", { name: "Search conversations" }), { target: { value: "zzz" } });
    expect(container.querySelectorAll(".history-item")).toHaveLength(0);
    expect(container.querySelector(".empty-history")).toBeNull();
  });

  it("a failed refresh or load more shows the failure in the banner", async () => {
    vi.mocked(state.listSessions).mockRejectedValueOnce(new Error("list failed"));
    patchState({ sessions, cursor: "c2" });
    show();
    fireEvent.click(screen.getByRole("button", { name: "Load more conversations" }));
    expect(state.listSessions).toHaveBeenCalledWith(true);
    await waitFor(() => expect(appStore.get().error).toBe("list failed"));
  });

  it("a chosen folder is saved as the workspace; a cancelled chooser changes nothing", async () => {
    vi.mocked(state.openDialog).mockResolvedValueOnce(null).mockResolvedValueOnce("/home/me/other");
    show();
    const project = screen.getByTitle("/home/me/subnet-project");
    expect(project.textContent).toBe("subnet-projectProject folder");
    fireEvent.click(project);
    await waitFor(() => expect(state.openDialog).toHaveBeenCalledTimes(1));
    expect(vi.mocked(state.openDialog).mock.calls[0][0]).toEqual({ directory: true, title: "Choose a project for Corvane" });
    fireEvent.click(project);
    await waitFor(() => expect(state.savePreferences).toHaveBeenCalledTimes(1));
    expect(state.savePreferences).toHaveBeenCalledWith({ executable: null, cwd: "/home/me/other", closeToTray: null });
  });

  it("a failing save shows its text in the banner", async () => {
    vi.mocked(state.openDialog).mockResolvedValueOnce("/x");
    vi.mocked(state.savePreferences).mockRejectedValueOnce(new Error("Wait for the current operation to finish."));
    show();
    fireEvent.click(screen.getByTitle("/home/me/subnet-project"));
    await waitFor(() => expect(appStore.get().error).toBe("Wait for the current operation to finish."));
  });
});
