// What each session-controller test starts from: the controller's modules loaded afresh, over a
// FakeHost that finds no engine and suggests its own workspace, with a local storage of its own.
import { vi } from "vitest";
import type { AppState } from "../stores";
import { FakeHost } from "./fake-host";

export type Core = typeof import("../index");

export interface FreshController {
  host: FakeHost;
  core: Core;
  storage: Map<string, string>;
}

/** Stands in for the page's local or session storage with a map of its own, answered. */
export function stubStorage(name: "localStorage" | "sessionStorage"): Map<string, string> {
  const storage = new Map<string, string>();
  vi.stubGlobal(name, {
    getItem: (key: string) => storage.get(key) ?? null,
    setItem: (key: string, value: string) => void storage.set(key, value),
    removeItem: (key: string) => void storage.delete(key),
  });
  return storage;
}

export async function freshController(): Promise<FreshController> {
  // The controller keeps its state in its modules: every test gets fresh ones.
  vi.resetModules();
  const host = new FakeHost().install();
  host.preferences = { executable: null, cwd: host.workspace, closeToTray: null };
  host.answers.engine_discover = () => ({ engines: [], suggestedWorkspace: host.workspace, warnings: [] });
  const storage = stubStorage("localStorage");
  const core = await import("../index");
  return { host, core, storage };
}

/** Resolves as soon as the controller's state passes the test. */
export function stateWhen(core: Core, test: (state: AppState) => boolean): Promise<AppState> {
  return new Promise((resolve) => {
    if (test(core.appStore.get())) return resolve(core.appStore.get());
    const stop = core.appStore.listen((next) => {
      if (!test(next)) return;
      stop();
      resolve(next);
    });
  });
}
