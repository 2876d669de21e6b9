// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DiscoveryReport } from "./host-records";
import { FakeHost } from "./testing/fake-host";

type Core = typeof import("./index");

let host: FakeHost;
let core: Core;

beforeEach(async () => {
  vi.resetModules();
  host = new FakeHost().install();
  core = await import("./index");
});

afterEach(() => host.uninstall());

const report = (suggestedWorkspace: string): DiscoveryReport => ({ engines: [], suggestedWorkspace, warnings: [] });

describe("discoverEngines", () => {
  it("keeps the newest call's answer whatever order the answers come in", async () => {
    const answers: Array<(report: DiscoveryReport) => void> = [];
    host.answers.engine_discover = () => new Promise((resolve) => answers.push(resolve));
    const first = core.discoverEngines("/first");
    const second = core.discoverEngines("");
    await vi.waitFor(() => expect(answers).toHaveLength(2));
    answers[1](report("/second"));
    await second;
    answers[0](report("/first"));
    await first;
    expect(core.discoveryStore.get()).toEqual({ loading: false, result: report("/second") });
    expect(host.commands.map((command) => command.args)).toEqual([{ cwd: "/first" }, { cwd: null }]);
  });

  it("keeps the last result shown while loading, and drops it on a failure", async () => {
    host.answers.engine_discover = () => report("/w");
    await core.discoverEngines();
    let fail!: (failure: Error) => void;
    host.answers.engine_discover = () => new Promise((_, reject) => (fail = reject));
    const running = core.discoverEngines("/w");
    expect(core.discoveryStore.get()).toEqual({ loading: true, result: report("/w") });
    await vi.waitFor(() => expect(fail).toBeDefined());
    fail(new Error("Cannot find your home folder"));
    await running;
    expect(core.discoveryStore.get()).toEqual({ loading: false, error: "Cannot find your home folder" });
  });
});

describe("companion bridge", () => {
  beforeEach(() => {
    host.answers.companion_info = () => ({ view: "quick", trayAvailable: true });
  });

  it("follows the host's view and its request for the Connection page until unsubscribed", async () => {
    const unsubscribe = await core.subscribeCompanion();
    expect(host.commands.map((command) => command.cmd)).toEqual(["plugin:event|listen", "plugin:event|listen", "companion_info"]);
    expect(core.companionStore.get()).toEqual({ view: "quick", trayAvailable: true });

    host.emit("companion-view", { view: "dashboard", trayAvailable: true });
    host.emit("companion-action", "other");
    expect(core.activePage.get()).toBe("overview");
    host.emit("companion-action", "connection");
    expect([core.companionStore.get().view, core.activePage.get()]).toEqual(["dashboard", "connection"]);

    unsubscribe();
    host.emit("companion-view", { view: "quick", trayAvailable: true });
    expect(core.companionStore.get().view).toBe("dashboard");
  });

  it("removes its subscriptions when the state cannot be read", async () => {
    host.answers.companion_info = () => {
      throw new Error("Window unavailable");
    };
    await expect(core.subscribeCompanion()).rejects.toThrow("Window unavailable");
    host.emit("companion-action", "connection");
    expect(core.activePage.get()).toBe("overview");
  });

  it("shows a failed view switch or hide in the banner", async () => {
    host.answers.companion_view = ({ view }) => ({ view, trayAvailable: true });
    core.openChatPage();
    await vi.waitFor(() => expect(core.companionStore.get()).toEqual({ view: "dashboard", trayAvailable: true }));
    expect(host.commands).toEqual([{ cmd: "companion_view", args: { view: "dashboard" } }]);
    expect(core.activePage.get()).toBe("chat");

    host.answers.companion_hide = () => {
      throw new Error("System tray unavailable. Minimize the window to keep Corvane running.");
    };
    core.hideCompanion();
    await vi.waitFor(() => expect(core.appStore.get().error).toBe("System tray unavailable. Minimize the window to keep Corvane running."));
  });
});
