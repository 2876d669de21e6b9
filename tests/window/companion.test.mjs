// The tray and the close request in the real program: without a tray host the window closes
// and the process ends with its engine; with one (a fake watcher on the private bus) the
// window hides and the tray menu brings it back.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const fakeEngine = path.join(repoRoot, "tests/fake-engine/corvane");
const watcherScript = path.join(repoRoot, "tests/window/fake_tray_watcher.py");
const closeScript = path.join(repoRoot, "tests/window/x11_close.py");

// Starts the fake engine from the page and answers its pid (from the engine's own log).
async function startEngine(app, log) {
  const launch = await app.value(
    (host, executable, cwd) => host.invoke("engine_start", { executable, cwd, events: host.channel(() => {}) }),
    fakeEngine,
    app.profile.home,
  );
  assert.equal(launch.engineId, "1");
  const start = await until(() => {
    const lines = fs.existsSync(log) ? fs.readFileSync(log, "utf8").split("\n").filter(Boolean) : [];
    return lines.map((line) => JSON.parse(line)).find((entry) => entry.event === "start" && entry.command === "acp");
  }, "the engine's start record");
  return start.pid;
}

async function mainWindow(app) {
  return (await app.nativeWindows()).find((window) => window.title === "Corvane");
}

// What a window manager's close button sends.
async function requestClose(desktop, windowId) {
  await desktop.exec("/usr/bin/python3", [closeScript, windowId]);
}

function trayCall(desktop, method, ...args) {
  return desktop.exec("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.kde.StatusNotifierWatcher",
    "--object-path",
    "/StatusNotifierWatcher",
    "--method",
    `ai.corvane.test.FakeTray.${method}`,
    ...args,
  ]);
}

/**
 * The tray menu's top-level labels as gdbus prints them, once they include LABEL. A menu that
 * never shows fails with what the tray saw (its items, its last answer, what the fake watcher
 * printed), whether the client still answers, and the client's errors.
 */
async function trayMenuWith(desktop, app, label) {
  let last = "";
  try {
    return await until(async () => {
      const shown = await trayCall(desktop, "MenuLabels").then(
        ({ stdout }) => stdout.trim(),
        (failure) => ((last = String(failure.message ?? failure)), ""),
      );
      if (shown) last = shown;
      return shown.includes(label) && shown;
    }, "the tray menu");
  } catch (failure) {
    const items = await trayCall(desktop, "Items").then(({ stdout }) => stdout.trim(), String);
    const watcher = desktop.trayWatcher;
    // Whether the client's own loop still answers: a blocked loop registers nothing.
    const asked = Date.now();
    const client = await Promise.race([
      app.invoke("companion_info").then(() => `answers in ${Date.now() - asked} ms`, String),
      new Promise((resolve) => setTimeout(() => resolve("gives no answer within 5 s"), 5_000)),
    ]);
    throw new Error(
      `${failure.message}; items ${items}; last answer ${last}; the fake tray said: ${watcher?.stdout.trim()} ${watcher?.stderr.trim()}; ` +
        `the client ${client}; client errors: ${app.stderr().slice(-2_000)}`,
    );
  }
}

describe("without a tray host", () => {
  test("the set-up reports it, and closing the window ends the process and its engine", async () => {
    const desktop = await startDesktop();
    try {
      const profile = desktop.createProfile();
      const log = path.join(profile.home, "engine.log");
      const app = await desktop.launch({ profile, env: { FAKE_ENGINE_LOG: log } });
      assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: false } });
      assert.match(app.stderr(), /^System tray unavailable: no StatusNotifier watcher on the session bus$/m);
      assert.deepEqual(await app.invoke("companion_hide"), {
        ok: false,
        error: "System tray unavailable. Minimize the window to keep Corvane running.",
      });

      const engine = await startEngine(app, log);
      const window = await mainWindow(app);
      assert.ok(window, "the main window is shown");
      // No window manager runs here: the icon is there only if it was set before the window
      // was mapped.
      const { stdout: icon } = await desktop.exec("xprop", ["-id", window.id, "-notype", "_NET_WM_ICON"]);
      assert.match(icon, /^_NET_WM_ICON = \s*Icon \(16 x 16\):/, "the window's own 16 × 16 icon");
      await requestClose(desktop, window.id);
      await until(() => !processAlive(app.pid), "the program's exit");
      await until(() => !processAlive(engine), "the engine's end");
      assert.deepEqual(await app.leftovers(), []);
    } finally {
      await desktop.stop();
    }
  });
});

describe("with a tray host", () => {
  test("closing hides the window, the tray menu brings it back", async () => {
    const desktop = await startDesktop({
      statusNotifierWatcher: { name: "fake tray watcher", command: "/usr/bin/python3", args: [watcherScript] },
    });
    try {
      const app = await desktop.launch();
      assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: true } });
      assert.doesNotMatch(app.stderr(), /System tray unavailable/);

      const labels = await trayMenuWith(desktop, app, "Open Corvane");
      assert.equal(labels, "(['Open Corvane', 'Quick Chat', 'Connection settings…', 'Quit Corvane'],)");
      const { stdout: iconName } = await trayCall(desktop, "ItemProperty", "IconName");
      assert.equal(iconName.trim(), "(<'companion'>,)");
      const { stdout: themePath } = await trayCall(desktop, "ItemProperty", "IconThemePath");
      const iconFile = path.join(themePath.match(/<'(.*)'>/)[1], "companion.png");
      assert.deepEqual([...fs.readFileSync(iconFile).subarray(16, 24)], [0, 0, 0, 16, 0, 0, 0, 16], "a 16 × 16 image");
      const { stdout: title } = await trayCall(desktop, "ItemProperty", "Title");
      assert.equal(title.trim(), "(<'Corvane Companion'>,)");

      // The compact view is centred on the screen's work area; the full view comes back
      // where it was.
      const before = await mainWindow(app);
      assert.deepEqual((await app.invoke("companion_view", { view: "quick" })).value, { view: "quick", trayAvailable: true });
      const centred = await until(async () => {
        const shown = await mainWindow(app);
        return shown.width === 600 && shown.x === (1920 - 600) / 2 && shown;
      }, "the centred Quick Chat window");
      assert.deepEqual([centred.x, centred.y, centred.width, centred.height], [660, 220, 600, 640]);
      assert.equal((await app.invoke("companion_view", { view: "dashboard" })).ok, true);
      const restored = await until(async () => {
        const shown = await mainWindow(app);
        return shown.width === 1180 && shown;
      }, "the full window restored");
      assert.deepEqual([restored.x, restored.y, restored.height], [before.x, before.y, 800]);

      // Closing hides: the process stays, the window is gone from the screen.
      const window = await mainWindow(app);
      await requestClose(desktop, window.id);
      await until(async () => !(await mainWindow(app)), "the window hidden");
      assert.ok(processAlive(app.pid));

      // "Quick Chat" shows it in the compact view.
      await trayCall(desktop, "Click", "Quick Chat");
      // Centred from where the window was when it hid.
      const quick = await until(async () => {
        const shown = await mainWindow(app);
        return shown && shown.width === 600 && shown.height === 640 && shown;
      }, "the Quick Chat window");
      assert.deepEqual([quick.x, quick.y, quick.width, quick.height], [660, 220, 600, 640]);
      assert.deepEqual((await app.invoke("companion_info")).value, { view: "quick", trayAvailable: true });

      // Hidden again through the command; "Connection settings…" returns to the full view
      // and tells the page.
      await app.value((host) => {
        window.__companionActions = [];
        return host.listen("companion-action", (event) => window.__companionActions.push(event.payload));
      });
      assert.deepEqual(await app.invoke("companion_hide"), { ok: true, value: null });
      await until(async () => !(await mainWindow(app)), "the window hidden by companion_hide");
      await trayCall(desktop, "Click", "Connection settings…");
      const full = await until(async () => {
        const shown = await mainWindow(app);
        return shown && shown.width === 1180 && shown.height === 800 && shown;
      }, "the full window back");
      assert.deepEqual([full.width, full.height], [1180, 800]);
      assert.deepEqual(
        await app.waitFor(() => window.__companionActions.length > 0 && window.__companionActions, {
          what: "the companion-action event",
        }),
        ["connection"],
      );

      // Hidden once more by a close; "Open Corvane" brings the full window back.
      await requestClose(desktop, full.id);
      await until(async () => !(await mainWindow(app)), "the window hidden again");
      await trayCall(desktop, "Click", "Open Corvane");
      await until(() => mainWindow(app), "the window shown by Open Corvane");
      assert.deepEqual((await app.invoke("companion_info")).value, { view: "dashboard", trayAvailable: true });

      // The page's own window.close() is a close request like any other: the window hides.
      await app.run(() => window.close());
      await until(async () => !(await mainWindow(app)), "the window hidden by the page's close");
      assert.ok(processAlive(app.pid));
      await trayCall(desktop, "Click", "Open Corvane");
      await until(() => mainWindow(app), "the window shown again by Open Corvane");

      await trayCall(desktop, "Click", "Quit Corvane");
      await until(() => !processAlive(app.pid), "the program's exit after Quit Corvane");
    } finally {
      await desktop.stop();
    }
  });
});

describe("with a tray host but no place for the tray image", () => {
  test("the tray icon is built with the icon's theme name and says why", async () => {
    const desktop = await startDesktop({
      statusNotifierWatcher: { name: "fake tray watcher", command: "/usr/bin/python3", args: [watcherScript] },
    });
    try {
      const profile = desktop.createProfile();
      // The image goes below the runtime folder; a file in its place cannot hold it.
      const runtimeFile = path.join(profile.home, "runtime-file");
      fs.writeFileSync(runtimeFile, "");
      const app = await desktop.launch({ profile, env: { XDG_RUNTIME_DIR: runtimeFile } });
      assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: true } });
      assert.match(
        app.stderr(),
        new RegExp(`^Tray icon shown without its image: cannot create ${runtimeFile}/ai\\.corvane\\.desktop/tray: Not a directory$`, "m"),
      );
      assert.doesNotMatch(app.stderr(), /System tray unavailable/);
      await trayMenuWith(desktop, app, "Quit Corvane");
      const { stdout: iconName } = await trayCall(desktop, "ItemProperty", "IconName");
      assert.equal(iconName.trim(), "(<'corvane-desktop'>,)");

      const pids = app.pids();
      await trayCall(desktop, "Click", "Quit Corvane");
      await until(() => pids.every((pid) => !processAlive(pid)), "every process of the client ended after Quit Corvane");
    } finally {
      await desktop.stop();
    }
  });
});
