import { describe, expect, it } from "vitest";
import { componentStateLabel, readReleaseStatus, releaseFailureText, releaseNeedsAttention, singleFlight } from "./release-status";

const component = (state: unknown, id = "engine") => ({ id, label: "Engine", installed_version: "0.9.0", state });

describe("release status", () => {
  it.each([
    ["nothing to update", { update_available: false, components: [component("current")] }, false],
    ["an update", { update_available: true }, true],
    ["a restart", { components: [component("current"), component("restart_required", "desktop")] }, true],
    ["an installer", { components: [component("installing")] }, true],
    ["a pending component only", { components: [component("pending")] }, false],
    ["an update while one runs", { update_available: true, receipt: { running: true } }, false],
    ["running given as text", { update_available: true, receipt: { running: "true" } }, true],
    ["update_available given as text", { update_available: "true" }, false],
    ["components that are not a list", { components: { state: "installing" } }, false],
    ["a component that is not a record", { components: [null, "installing", 7] }, false],
    ["no record at all", null, false],
    ["an array", [1, 2], false],
  ])("needs attention with %s", (_, status, expected) => {
    expect(releaseNeedsAttention(status)).toBe(expected);
  });

  it.each([
    ["current", "Up to date"],
    ["update_available", "Update available"],
    ["restart_required", "Restart required"],
    ["installing", "Installer running"],
    ["pending", "Action required"],
    ["failed", "Update failed"],
    ["package_unavailable", "Package not published"],
    ["not_detected", "Not detected"],
    ["unknown", "Check unavailable"],
    ["rolled_back", "rolled_back"],
    ["toString", "toString"],
    ["", ""],
  ])("labels the state %j as %j", (state, label) => {
    expect(componentStateLabel(state)).toBe(label);
  });

  it("reads missing and wrongly typed fields as their defaults", () => {
    expect(
      readReleaseStatus({
        current_version: 9,
        latest_notes: ["x"],
        components: [{ id: "desktop", label: { b: 1 }, installed_version: null, state: 3, message: false }],
        receipt: "running",
        error: { text: "no" },
      }),
    ).toEqual({
      currentVersion: "",
      latestVersion: "",
      latestNotes: "",
      updateAvailable: false,
      components: [{ id: "desktop", label: "", installedVersion: "", state: "", message: "" }],
      running: false,
      receiptError: "",
      error: "",
    });
  });

  it.each([
    ["a host rejection", new Error("Release check timed out"), "Release check timed out"],
    ["a type error", new TypeError("x is undefined"), "TypeError: x is undefined"],
    ["a plain text", "Engine release status: bad", "Engine release status: bad"],
  ])("turns %s into plain text", (_, failure, text) => {
    expect(releaseFailureText(failure)).toBe(text);
  });
});

/** A task whose runs the test settles one by one. */
function controllable() {
  const runs: Array<{ force: boolean; resolve: (value: string) => void; reject: (reason: unknown) => void }> = [];
  const task = (force: boolean) =>
    new Promise<string>((resolve, reject) => {
      runs.push({ force, resolve, reject });
    });
  return { runs, task };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("singleFlight", () => {
  it("shares the run in flight with every request that is not a forced one during an unforced run", async () => {
    const { runs, task } = controllable();
    const run = singleFlight(task);
    const first = run();
    expect(run()).toBe(first);
    expect(runs.map((r) => r.force)).toEqual([false]);
    runs[0].resolve("one");
    await expect(first).resolves.toBe("one");

    const forced = run(true);
    expect(run(true)).toBe(forced);
    expect(run(false)).toBe(forced);
    runs[1].reject(new Error("down"));
    await expect(forced).rejects.toThrow("down");
    expect(runs.map((r) => r.force)).toEqual([false, true]);
  });

  it("runs a forced request made during an unforced run once after it, whatever its outcome", async () => {
    const { runs, task } = controllable();
    const run = singleFlight(task);
    const timer = run();
    const button = run(true);
    const again = run(true);
    expect(again).toBe(button);
    runs[0].reject(new Error("timed out"));
    await expect(timer).rejects.toThrow("timed out");
    await flush();
    expect(runs.map((r) => r.force)).toEqual([false, true]);
    // A request now shares the forced run that follows.
    const later = run();
    runs[1].resolve("fresh");
    await expect(button).resolves.toBe("fresh");
    await expect(later).resolves.toBe("fresh");
    expect(runs).toHaveLength(2);
  });

  it("starts again once the run has settled, also after a task that throws at once", async () => {
    let calls = 0;
    const run = singleFlight(async (force: boolean) => {
      calls += 1;
      if (!force) throw new Error("refused");
      return "ok";
    });
    await expect(run()).rejects.toThrow("refused");
    await expect(run(true)).resolves.toBe("ok");
    expect(calls).toBe(2);
    const throwing = singleFlight((): Promise<string> => {
      throw new Error("sync");
    });
    await expect(throwing()).rejects.toThrow("sync");
    await expect(throwing()).rejects.toThrow("sync");
  });
});
