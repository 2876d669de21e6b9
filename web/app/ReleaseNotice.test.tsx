// The release notice against the test-side host: the record it draws, the Update and Restart
// flows with the real session controller, and when it checks.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { READY, resetStores } from "../chat/testing/stores";
import { appStore, composerDraft, connect, patchState, PENDING_RESTART_KEY } from "../state";
import { FakeHost } from "../state/testing/fake-host";
import { ReleaseNotice } from "./ReleaseNotice";
import { RELEASE_CHECK_INTERVAL_MS } from "./use-release-check";

vi.setConfig({ testTimeout: 30_000 });

const ENGINE = "/opt/corvane/bin/corvane";
let host: FakeHost;

const engineComponent = (state: string, extra = {}) => ({ id: "engine", label: "Engine", installed_version: "0.9.0", state, ...extra });
const UP_TO_DATE = {
  current_version: "0.9.0",
  latest_version: "0.9.0",
  update_available: false,
  components: [engineComponent("current")],
  receipt: { running: false },
};
const UPDATE = {
  ...UP_TO_DATE,
  latest_version: "0.10.0",
  latest_notes: "Faster replies.\n<b>Bold</b> claims.",
  update_available: true,
  components: [
    engineComponent("update_available", { message: "0.10.0 is available" }),
    { id: "desktop", label: "Desktop app", installed_version: "", state: "current" },
  ],
};
const RESTART = { ...UP_TO_DATE, components: [{ id: "desktop", label: "Desktop app", installed_version: "0.25.3", state: "restart_required" }] };

function releaseCalls() {
  return host.commands.filter(({ cmd }) => cmd === "release_status").map(({ args }) => args);
}

/** What the notice shows: its line, its buttons and its paragraphs outside the panel. */
function shown() {
  const notice = document.querySelector(".release-notice");
  if (!notice) return null;
  return {
    line: notice.querySelector(":scope > span")!.textContent,
    buttons: [...notice.querySelectorAll(":scope > button")].map((b) => `${b.textContent}${(b as HTMLButtonElement).disabled ? " (disabled)" : ""}`),
    notes: [...notice.querySelectorAll(":scope > p")].map((p) => `${p.className}: ${p.textContent}`),
  };
}

beforeEach(() => {
  resetStores({ ...READY, engine: ENGINE });
  localStorage.clear();
  host = new FakeHost().install();
  host.answers.release_status = () => UP_TO_DATE;
});

afterEach(() => {
  vi.useRealTimers();
  host.uninstall();
  resetStores();
});

describe("release notice", () => {
  it("checks nothing and draws nothing before there is an engine and a workspace", async () => {
    resetStores({ preferences: {} });
    const { container } = render(<ReleaseNotice />);
    await act(async () => {});
    window.dispatchEvent(new Event("focus"));
    expect(releaseCalls()).toEqual([]);
    expect(container.innerHTML).toBe("");
  });

  it.each([
    ["an up-to-date record", UP_TO_DATE, { line: "Corvane 0.9.0", buttons: ["Versions & updates"], notes: [] }],
    ["an update", UPDATE, { line: "Corvane 0.10.0 · update needs attention", buttons: ["Versions & updates", "Update Corvane"], notes: [] }],
    [
      "a running update",
      { ...UPDATE, receipt: { running: true } },
      { line: "Updating Corvane…", buttons: ["Versions & updates", "Update Corvane (disabled)"], notes: [] },
    ],
    ["a desktop restart", RESTART, { line: "Corvane 0.9.0 · update needs attention", buttons: ["Versions & updates", "Restart Corvane"], notes: [] }],
    [
      "a failed update that still needs attention",
      { ...UPDATE, receipt: { running: false, error: "The package index could not be reached." } },
      {
        line: "Corvane 0.10.0 · update needs attention",
        buttons: ["Versions & updates", "Update Corvane"],
        notes: ["error: Update needs attention: The package index could not be reached."],
      },
    ],
    [
      "a failed update since mended",
      { ...UP_TO_DATE, receipt: { running: false, error: "Interrupted." } },
      { line: "Corvane 0.9.0", buttons: ["Versions & updates"], notes: ["quiet: Previous update: Interrupted."] },
    ],
    ["a record without receipt or components", { current_version: "0.9.0" }, { line: "Corvane 0.9.0", buttons: ["Versions & updates"], notes: [] }],
    [
      "wrongly typed fields and markup in the engine's error",
      { current_version: ["0.9"], update_available: "yes", components: "many", receipt: 1, error: "<img src=x onerror=alert(1)>down" },
      { line: "Corvane ", buttons: ["Versions & updates"], notes: ["error: Release check unavailable: <img src=x onerror=alert(1)>down"] },
    ],
    ["a JSON null", null, { line: "Corvane ", buttons: ["Versions & updates"], notes: [] }],
  ])("draws %s", async (_, record, expected) => {
    host.answers.release_status = () => record;
    render(<ReleaseNotice />);
    await waitFor(() => expect(shown()).toEqual(expected));
    expect(document.querySelector(".release-notice img")).toBeNull();
    expect(releaseCalls()).toEqual([{ executable: ENGINE, cwd: READY.preferences!.cwd, force: false }]);
  });

  it("a failed first check offers Update; a later good check replaces the error", async () => {
    host.answers.release_status = () => {
      throw new Error("Release check failed: the network is unreachable.");
    };
    render(<ReleaseNotice />);
    await waitFor(() =>
      expect(shown()).toEqual({
        line: "Corvane ",
        buttons: ["Versions & updates", "Update Corvane"],
        notes: ["error: Release check unavailable: Release check failed: the network is unreachable."],
      }),
    );
    host.answers.release_status = () => UP_TO_DATE;
    act(() => void window.dispatchEvent(new Event("focus")));
    await waitFor(() => expect(shown()).toEqual({ line: "Corvane 0.9.0", buttons: ["Versions & updates"], notes: [] }));
  });

  it("the versions panel shows the notes as text and each component, and Check now forces a check", async () => {
    host.answers.release_status = () => UPDATE;
    render(<ReleaseNotice />);
    fireEvent.click(await screen.findByRole("button", { name: "Versions & updates" }));
    const panel = document.querySelector(".release-notice > div")!;
    expect(panel.querySelector("details")!.open).toBe(true);
    expect(panel.querySelector("summary")!.textContent).toBe("What's new in 0.10.0");
    expect(panel.querySelector("pre.release-notes")!.textContent).toBe("Faster replies.\n<b>Bold</b> claims.");
    expect(panel.querySelector("b")).toBeNull();
    expect([...panel.querySelectorAll(":scope > p")].map((p) => p.textContent)).toEqual([
      "Updates cover the engine, dashboard, installed desktop package and extension. An open older interface must restart. Pending components stay listed until confirmed.",
      "Engine · 0.9.0 · Update available 0.10.0 is available",
      "Desktop app · — · Up to date",
    ]);
    fireEvent.click(screen.getByRole("button", { name: "Check now" }));
    await waitFor(() => expect(releaseCalls().map((args) => args.force)).toEqual([false, true]));
    fireEvent.click(screen.getByRole("button", { name: "Hide versions" }));
    expect(document.querySelector(".release-notice > div")).toBeNull();
  });

  it("drops the answer of a pair that is no longer current", async () => {
    let answer!: (record: unknown) => void;
    host.answers.release_status = () => new Promise((resolve) => (answer = resolve));
    render(<ReleaseNotice />);
    await waitFor(() => expect(releaseCalls()).toHaveLength(1));
    const first = answer;
    act(() => patchState({ engine: "/opt/other/corvane" }));
    await waitFor(() => expect(releaseCalls()).toHaveLength(2));
    first(UPDATE);
    answer(UP_TO_DATE);
    await waitFor(() => expect(shown()?.line).toBe("Corvane 0.9.0"));
    await act(async () => {});
    expect(shown()?.line).toBe("Corvane 0.9.0");
    expect(releaseCalls()[1].executable).toBe("/opt/other/corvane");
  });

  it("checks on the minute and on focus only while the document is visible", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    let hidden = true;
    const descriptor = vi.spyOn(document, "hidden", "get").mockImplementation(() => hidden);
    const { unmount } = render(<ReleaseNotice />);
    await act(async () => {
      vi.advanceTimersByTime(RELEASE_CHECK_INTERVAL_MS * 2);
      window.dispatchEvent(new Event("focus"));
    });
    expect(releaseCalls()).toHaveLength(0);
    hidden = false;
    await act(async () => void window.dispatchEvent(new Event("focus")));
    expect(releaseCalls()).toHaveLength(1);
    await act(async () => void vi.advanceTimersByTime(RELEASE_CHECK_INTERVAL_MS));
    expect(releaseCalls()).toHaveLength(2);
    unmount();
    await act(async () => {
      vi.advanceTimersByTime(RELEASE_CHECK_INTERVAL_MS);
      window.dispatchEvent(new Event("focus"));
    });
    expect(releaseCalls()).toHaveLength(2);
    descriptor.mockRestore();
  });
});

describe("release notice actions", () => {
  async function connected() {
    resetStores({ preferences: { executable: null, cwd: host.workspace, closeToTray: null } });
    host.preferences = appStore.get().preferences;
    await connect();
    expect(appStore.get().status).toBe("ready");
  }

  it("Update disconnects, runs the update, opens the panel and checks again, forced", async () => {
    await connected();
    const engine = appStore.get().engine;
    let finish!: () => void;
    host.answers.release_update = () => new Promise<null>((resolve) => (finish = () => resolve(null)));
    host.answers.release_status = () => UPDATE;
    render(<ReleaseNotice />);
    fireEvent.click(await screen.findByRole("button", { name: "Update Corvane" }));
    await waitFor(() => expect(shown()?.line).toBe("Updating Corvane…"));
    expect(appStore.get().status).toBe("idle");
    // No check runs while the update does.
    act(() => void window.dispatchEvent(new Event("focus")));
    host.answers.release_status = () => RESTART;
    finish();
    await waitFor(() => expect(shown()?.buttons).toEqual(["Hide versions", "Restart Corvane"]));
    const tail = host.commands.map(({ cmd, args }) => (cmd === "release_status" ? `${cmd} force=${args.force}` : cmd)).slice(-3);
    expect(tail).toEqual(["engine_stop", "release_update", "release_status force=true"]);
    expect(host.commands.find(({ cmd }) => cmd === "release_update")!.args).toEqual({ executable: engine, cwd: host.workspace });
    expect(appStore.get().status).toBe("idle");
  });

  it("a failed update shows its text in the error line and frees the button", async () => {
    host.answers.release_status = () => UPDATE;
    host.answers.release_update = () => {
      throw new Error("The engine update did not finish. Check product-update.log and retry Update Corvane.");
    };
    render(<ReleaseNotice />);
    fireEvent.click(await screen.findByRole("button", { name: "Update Corvane" }));
    await waitFor(() =>
      expect(shown()?.notes).toEqual([
        "error: Release check unavailable: The engine update did not finish. Check product-update.log and retry Update Corvane.",
      ]),
    );
    expect(shown()?.buttons).toEqual(["Versions & updates", "Update Corvane"]);
  });

  it.each([
    [
      "the open conversation and the draft",
      "s1",
      "half a <i>thought</i>\n",
      '{"cwd":"/home/me/subnet-project","sessionId":"s1","draft":"half a <i>thought</i>\\n"}',
    ],
    ["no conversation and an empty composer", null, "", '{"cwd":"/home/me/subnet-project","sessionId":null,"draft":""}'],
  ])("Restart stores %s, then asks the host to restart", async (_, sessionId, draft, stored) => {
    patchState({ sessionId });
    composerDraft.set(draft);
    host.answers.release_status = () => RESTART;
    host.answers.release_restart = () => new Promise(() => {});
    render(<ReleaseNotice />);
    fireEvent.click(await screen.findByRole("button", { name: "Restart Corvane" }));
    await waitFor(() => expect(host.commands.at(-1)?.cmd).toBe("release_restart"));
    expect(localStorage.getItem(PENDING_RESTART_KEY)).toBe(stored);
  });

  it("Restart is refused during a prompt and a failed restart shows its text", async () => {
    host.answers.release_status = () => RESTART;
    host.answers.release_restart = () => {
      throw new Error("Cannot restart: no executable");
    };
    patchState({ busy: true });
    render(<ReleaseNotice />);
    const restart = (await screen.findByRole("button", { name: "Restart Corvane" })) as HTMLButtonElement;
    expect(restart.disabled).toBe(true);
    act(() => patchState({ busy: false }));
    fireEvent.click(restart);
    await waitFor(() => expect(shown()?.notes).toEqual(["error: Release check unavailable: Cannot restart: no executable"]));
  });
});
