// Window test harness: runs the real programs in a private desktop (virtual X display,
// private session bus) and drives them through WebKitWebDriver.
//
//   const desktop = await startDesktop();
//   const app = await desktop.launch({ program: "corvane-desktop" });
//   await app.invoke("preferences_load");   // { ok: true, value } | { ok: false, error }
//   await app.quitFromPage();
//   assert.deepEqual(await app.leftovers(), []);   // nothing of it outlived it
//   await desktop.stop();
//
// Everything the harness starts carries a per-run marker in its environment, so stop() ends
// exactly those processes (and whatever they left behind) by pid, also when a test fails or
// the test process exits early.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { once } from "node:events";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Builder, By, Capabilities } from "selenium-webdriver";

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, "../..");
export const buildDir = process.env.CORVANE_BUILD_DIR || path.join(repoRoot, "build");
export const artifactsDir = path.join(repoRoot, "artifacts", "window");

// Limits for waiting on a condition: generous, they only bound a hang.
const START_LIMIT_MS = 30_000;
const STOP_LIMIT_MS = 10_000;
const SCRIPT_LIMIT_MS = 60_000;

const RUN_MARKER = "CORVANE_WINDOW_RUN";
const APP_MARKER = "CORVANE_WINDOW_APP";

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** Waits, up to LIMIT_MS, until ELEMENT's place on the page reads the same twice 100 ms apart. */
async function untilStill(element, limitMs) {
  const until = Date.now() + limitMs;
  let last = null;
  for (;;) {
    // Read by the page: WebDriver's own rect query refuses an element it deems not interactable.
    const place = await element.getDriver().executeScript((e) => JSON.stringify(e.getBoundingClientRect()), element);
    if (place === last || Date.now() > until) return;
    last = place;
    await sleep(100);
  }
}

// ---------------------------------------------------------------------------------------
// Processes

// The processes whose environment holds NAME=VALUE, zombies left out.
function processesMarked(name, value) {
  const needle = Buffer.from(`${name}=${value}\0`);
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const pid = Number(entry);
    if (pid === process.pid) continue;
    try {
      if (processState(pid) === "Z") continue;
      const environ = fs.readFileSync(`/proc/${pid}/environ`);
      if (environ.indexOf(needle) === 0 || environ.includes(Buffer.concat([Buffer.from("\0"), needle]))) {
        found.push(pid);
      }
    } catch {
      // gone meanwhile, or not ours to read
    }
  }
  return found;
}

function processState(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return stat.slice(stat.lastIndexOf(")") + 2).split(" ")[0];
}

function readEnviron(pid) {
  try {
    const entries = fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean);
    return Object.fromEntries(entries.map((entry) => [entry.slice(0, entry.indexOf("=")), entry.slice(entry.indexOf("=") + 1)]));
  } catch {
    return {};
  }
}

function processParent(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
}

export function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean).join(" ");
  } catch {
    return "";
  }
}

// One line of /proc/PID/stat: state, parent, group, session and start time (in clock
// ticks since boot; with the pid it names one process for good).
function processStat(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return { pid, state: fields[0], parent: Number(fields[1]), group: Number(fields[2]), session: Number(fields[3]), started: fields[19] };
}

function processTable() {
  const table = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      table.push(processStat(Number(entry)));
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

// What a program's processes were seen to be while it ran: each process below it (by
// pid and start time) and the sessions and groups they lead. A process that clears its
// environment and leaves the program's session, group and parent links is still found by
// the record, or by the session or group that an ancestor of it opened. A session or group
// counts only while its id is not a stranger's: once its leader and every member have gone,
// the kernel may give the id to another process (of another test run on this machine, say),
// whose own session or group then has that id.
class Family {
  constructor() {
    this.seen = new Map(); // pid → start time
    this.leaders = new Map(); // session or group opened by a member → its leader's start time
  }

  // Whether ENTRY is in a session or group that a member opened: not one whose id is now
  // held by a process other than that leader.
  inLeadersCircle(byPid, entry) {
    return [entry.session, entry.group].some((id) => {
      if (!this.leaders.has(id)) return false;
      const holder = byPid.get(id);
      return holder === undefined || holder.started === this.leaders.get(id);
    });
  }

  // Records the processes below `root` (root included) as they are now.
  record(root) {
    const table = processTable();
    const byPid = new Map(table.map((entry) => [entry.pid, entry]));
    const below = descendantsIn(table, [root]);
    for (const entry of table) {
      if (!below.has(entry.pid) && !this.inLeadersCircle(byPid, entry)) continue;
      this.seen.set(entry.pid, entry.started);
      if (entry.session === entry.pid || entry.group === entry.pid) this.leaders.set(entry.pid, entry.started);
    }
  }

  // The members still running: recorded ones, those in a session or group a member opened,
  // and everything below them.
  living() {
    const table = processTable();
    const byPid = new Map(table.map((entry) => [entry.pid, entry]));
    const members = table
      .filter((entry) => entry.state !== "Z")
      .filter((entry) => this.seen.get(entry.pid) === entry.started || this.inLeadersCircle(byPid, entry))
      .map((entry) => entry.pid);
    return [...descendantsIn(table, members)].filter((pid) => pid !== process.pid && alive(pid));
  }
}

function descendantsIn(table, roots) {
  const found = new Set(roots);
  for (let grew = true; grew;) {
    grew = false;
    for (const entry of table) {
      if (!found.has(entry.pid) && found.has(entry.parent)) {
        found.add(entry.pid);
        grew = true;
      }
    }
  }
  return found;
}

// The given pids and every process below them, by parent links.
export function descendantsOf(roots) {
  const found = new Set(roots);
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      parents.set(Number(entry), processParent(Number(entry)));
    } catch {
      // gone meanwhile
    }
  }
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!found.has(pid) && found.has(parent)) {
        found.add(pid);
        grew = true;
      }
    }
  }
  return found;
}

// The living pids below ROOT, ROOT left out.
export function descendants(root) {
  return [...descendantsOf([root])].filter((pid) => pid !== root && alive(pid));
}

function alive(pid) {
  try {
    return processState(pid) !== "Z";
  } catch {
    return false;
  }
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

async function waitGone(pids, limitMs) {
  const until = Date.now() + limitMs;
  while (pids.some(alive) && Date.now() < until) await sleep(25);
  return pids.filter(alive);
}

// Ends the given processes: SIGTERM, then SIGKILL for those still there after the limit.
async function endProcesses(pids, limitMs = STOP_LIMIT_MS) {
  const living = pids.filter(alive);
  for (const pid of living) signal(pid, "SIGTERM");
  const left = await waitGone(living, limitMs);
  for (const pid of left) signal(pid, "SIGKILL");
  await waitGone(left, limitMs);
}

// Every run of this test process, so an early exit still ends what it started.
const liveRuns = new Set();
function killRunsNow() {
  for (const run of liveRuns) {
    for (const pid of run.ownPids()) signal(pid, "SIGKILL");
    for (const pid of processesMarked(RUN_MARKER, run.marker)) signal(pid, "SIGKILL");
    fs.rmSync(run.root, { recursive: true, force: true });
  }
}
process.on("exit", killRunsNow);
for (const name of ["SIGINT", "SIGTERM", "SIGHUP"]) {
  process.on(name, () => {
    killRunsNow();
    process.exit(128 + os.constants.signals[name]);
  });
}

// A child process of the harness with its output collected.
class Child {
  constructor(command, args, { env, stdio = ["ignore", "pipe", "pipe"] } = {}) {
    this.command = command;
    this.process = spawn(command, args, { env, stdio });
    this.pid = this.process.pid;
    this.stdout = "";
    this.stderr = "";
    this.exited = once(this.process, "exit").then(([code, sig]) => ({ code, signal: sig }));
    this.spawned = new Promise((resolve, reject) => {
      this.process.once("spawn", resolve);
      this.process.once("error", reject);
    });
    this.process.stdout?.setEncoding("utf8").on("data", (text) => (this.stdout += text));
    this.process.stderr?.setEncoding("utf8").on("data", (text) => (this.stderr += text));
  }

  get running() {
    return this.process.exitCode === null && this.process.signalCode === null;
  }

  // Waits until the collected standard output matches, with a limit.
  async waitForOutput(pattern, what, limitMs = START_LIMIT_MS) {
    const until = Date.now() + limitMs;
    for (;;) {
      const match = this.stdout.match(pattern);
      if (match) return match;
      if (!this.running) throw new Error(`${what} exited before it was ready: ${this.stderr.trim()}`);
      if (Date.now() > until) throw new Error(`${what} was not ready in time: ${this.stderr.trim()}`);
      await sleep(20);
    }
  }

  async stop(limitMs = STOP_LIMIT_MS) {
    if (!this.running) return;
    this.process.kill("SIGTERM");
    const ended = await Promise.race([this.exited, sleep(limitMs).then(() => null)]);
    if (!ended && this.running) {
      this.process.kill("SIGKILL");
      await this.exited;
    }
  }
}

async function freePort() {
  const server = net.createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

// The product has no WebDriver switch: its window tests run the build made for them, from
// the same sources.
const DRIVEN_BUILDS = { "corvane-desktop": "corvane-desktop-webdriver" };

export function programPath(program) {
  return path.isAbsolute(program) ? program : path.join(buildDir, DRIVEN_BUILDS[program] ?? program);
}

// ---------------------------------------------------------------------------------------
// The desktop: display, session bus, extra services

/**
 * Starts a private desktop: Xvfb on a free display and a private session bus.
 * Options:
 *   screen: "WxHxD" of the virtual screen (default "1920x1080x24")
 *   services: [{ name, command, args, env, ready, busName }] started on the bus before any app
 *     (see startService)
 *   statusNotifierWatcher: a service description (as above) for the fake tray watcher; the
 *     harness waits until it owns org.kde.StatusNotifierWatcher on the bus, and keeps its Child
 *     as `trayWatcher`
 */
export async function startDesktop(options = {}) {
  const desktop = new Desktop();
  liveRuns.add(desktop);
  try {
    await desktop.start(options);
  } catch (error) {
    await desktop.stop();
    throw error;
  }
  return desktop;
}

class Desktop {
  constructor() {
    this.marker = `${process.pid}-${randomBytes(6).toString("hex")}`;
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), "corvane-window-"));
    this.children = [];
    this.apps = new Set();
    this.launches = 0;
  }

  ownPids() {
    return this.children.filter((child) => child.running).map((child) => child.pid);
  }

  // The base environment of everything started on this desktop.
  get env() {
    const env = { ...process.env, [RUN_MARKER]: this.marker };
    delete env.WAYLAND_DISPLAY;
    delete env.SELENIUM_REMOTE_URL;
    Object.assign(env, {
      DISPLAY: this.display,
      GDK_BACKEND: "x11",
      XDG_RUNTIME_DIR: this.runtimeDir,
      // Settings stay in memory: no settings daemon is started on the bus.
      GSETTINGS_BACKEND: "memory",
      NO_AT_BRIDGE: "1",
    });
    if (this.busAddress) env.DBUS_SESSION_BUS_ADDRESS = this.busAddress;
    return env;
  }

  track(child) {
    this.children.push(child);
    return child;
  }

  async start(options) {
    this.runtimeDir = path.join(this.root, "runtime");
    fs.mkdirSync(this.runtimeDir, { mode: 0o700 });

    const xvfb = this.track(
      new Child("Xvfb", ["-displayfd", "3", "-screen", "0", options.screen ?? "1920x1080x24", "-nolisten", "tcp", "-noreset"], {
        env: { ...process.env, [RUN_MARKER]: this.marker },
        stdio: ["ignore", "ignore", "pipe", "pipe"],
      }),
    );
    let displayText = "";
    xvfb.process.stdio[3].setEncoding("utf8").on("data", (text) => (displayText += text));
    await xvfb.spawned;
    const until = Date.now() + START_LIMIT_MS;
    while (!displayText.includes("\n")) {
      if (!xvfb.running) throw new Error(`Xvfb exited: ${xvfb.stderr.trim()}`);
      if (Date.now() > until) throw new Error("Xvfb did not report its display in time");
      await sleep(20);
    }
    this.display = `:${displayText.trim()}`;
    this.xvfb = xvfb;

    const bus = this.track(
      new Child("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--nosyslog", "--print-address=1"], {
        env: this.env,
      }),
    );
    const [address] = await bus.waitForOutput(/^\S+(?=\n)/m, "dbus-daemon");
    this.busAddress = address;
    this.bus = bus;

    for (const service of options.services ?? []) await this.startService(service);
    if (options.statusNotifierWatcher) {
      this.trayWatcher = await this.startService({ busName: "org.kde.StatusNotifierWatcher", ...options.statusNotifierWatcher });
    }
  }

  /**
   * Starts a helper process on this desktop (display and bus in its environment) and stops it
   * with the desktop. Description:
   *   name: for messages; command, args; env: extra variables
   *   ready: optional RegExp its standard output must match before it counts as started
   *   busName: optional well-known name it must own on the session bus before it counts as started
   * Returns the Child (pid, stdout, stderr, stop()).
   */
  async startService({ name, command, args = [], env = {}, ready, busName }) {
    const child = this.track(new Child(command, args, { env: { ...this.env, ...env } }));
    await child.spawned;
    const what = name ?? command;
    if (ready) await child.waitForOutput(ready, what);
    if (busName) await this.waitForBusName(busName, what, child);
    return child;
  }

  // Waits until NAME has an owner on the session bus.
  async waitForBusName(busName, what = busName, child = null) {
    const until = Date.now() + START_LIMIT_MS;
    for (;;) {
      if (await this.busNameOwned(busName)) return;
      if (child && !child.running) throw new Error(`${what} exited before owning ${busName}: ${child.stderr.trim()}`);
      if (Date.now() > until) throw new Error(`${what} did not own ${busName} in time`);
      await sleep(50);
    }
  }

  async busNameOwned(busName) {
    const { stdout } = await this.exec("dbus-send", [
      "--session",
      "--print-reply",
      "--dest=org.freedesktop.DBus",
      "/org/freedesktop/DBus",
      "org.freedesktop.DBus.NameHasOwner",
      `string:${busName}`,
    ]);
    return /boolean true/.test(stdout);
  }

  // Runs a short command on this desktop (xdotool, dbus-send, …) and collects its output.
  async exec(command, args, { env = {} } = {}) {
    const child = new Child(command, args, { env: { ...this.env, ...env } });
    const { code } = await child.exited;
    if (code !== 0) {
      const error = new Error(`${command} ${args.join(" ")} failed (${code}): ${child.stderr.trim()}`);
      error.stdout = child.stdout;
      error.code = code;
      throw error;
    }
    return { stdout: child.stdout, stderr: child.stderr };
  }

  // xdotool on this display; answers its output lines.
  async xdotool(...args) {
    try {
      const { stdout } = await this.exec("xdotool", args);
      return stdout.split("\n").filter(Boolean);
    } catch (error) {
      // "search" exits 1 when nothing matches.
      if (args[0] === "search" && error.code === 1) return [];
      throw error;
    }
  }

  /** Saves a picture of the whole virtual screen (native dialogs included) as artifacts/window/NAME.png. */
  async screenshotScreen(name) {
    fs.mkdirSync(artifactsDir, { recursive: true });
    const file = path.join(artifactsDir, `${name}.png`);
    await this.exec("import", ["-window", "root", file]);
    return file;
  }

  // A fresh, empty profile: HOME and the XDG base folders inside one temporary folder.
  createProfile() {
    const home = fs.mkdtempSync(path.join(this.root, "profile-"));
    const profile = {
      home,
      config: path.join(home, ".config"),
      state: path.join(home, ".local", "state"),
      data: path.join(home, ".local", "share"),
      cache: path.join(home, ".cache"),
    };
    for (const folder of [profile.config, profile.state, profile.data, profile.cache]) {
      fs.mkdirSync(folder, { recursive: true });
    }
    return profile;
  }

  /**
   * Starts a program through WebDriver and waits until its page is ready. Options:
   *   program: "corvane-desktop" (its WebDriver build, corvane-desktop-webdriver), "shell-test-app"
   *     (in the build folder) or an absolute path, run as it is
   *   env: extra environment variables for the program (PATH with a fake engine, CORVANE_HOME, …)
   *   profile: a profile from createProfile() to reuse; default: a fresh one
   *   ready: a page function (see App.run) that must answer a truthy value before the launch
   *     counts as done; default: the document has loaded on corvane://app
   */
  async launch(options = {}) {
    const app = new App(this, options);
    this.apps.add(app);
    try {
      await app.start();
    } catch (error) {
      await app.quit();
      throw error;
    }
    return app;
  }

  async stop() {
    for (const app of [...this.apps]) await app.quit();
    // Services and the bus before the display, the display last.
    for (const child of [...this.children].reverse()) await child.stop();
    await endProcesses(processesMarked(RUN_MARKER, this.marker));
    liveRuns.delete(this);
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------------------------------
// One program started through WebDriver

// Runs inside the page: the wrapper of App.run. `host` gives the page function the bridge.
const PAGE_PRELUDE = `
const done = arguments[arguments.length - 1];
const args = Array.prototype.slice.call(arguments, 0, arguments.length - 1);
const host = {
  // The page's own road to the host, as the front end takes it.
  invoke(cmd, commandArgs = {}) {
    return window.__corvaneShell.invoke(cmd, commandArgs);
  },
  channel(onmessage) {
    return { __corvaneChannel: window.__corvaneShell.register(onmessage) };
  },
  async listen(event, onevent) {
    const handler = window.__corvaneShell.register(onevent);
    return host.invoke("plugin:event|listen", { event, handler });
  },
  unlisten(event, eventId) {
    return host.invoke("plugin:event|unlisten", { event, eventId });
  },
};
const errorText = (error) => (error && typeof error === "object" && "message" in error ? String(error.message) : String(error));
Promise.resolve()
  .then(() => (__FUNCTION__)(host, ...args))
  .then((value) => done({ ok: true, value: value === undefined ? null : value }),
        (error) => done({ ok: false, error: errorText(error) }));
`;

const DEFAULT_READY = () => document.readyState === "complete" && location.href.startsWith("corvane://app/");

class App {
  constructor(desktop, options) {
    this.desktop = desktop;
    this.options = options;
    this.program = programPath(options.program ?? "corvane-desktop");
    this.name = path.basename(options.program ?? "corvane-desktop");
    this.marker = `${desktop.marker}-${++desktop.launches}`;
    this.profile = options.profile ?? desktop.createProfile();
    this.ready = options.ready ?? DEFAULT_READY;
    this.stopped = false;
  }

  // The variables the program gets on top of the driver's environment.
  programEnv() {
    const p = this.profile;
    const env = {
      [RUN_MARKER]: this.desktop.marker,
      [APP_MARKER]: this.marker,
      HOME: p.home,
      XDG_CONFIG_HOME: p.config,
      XDG_STATE_HOME: p.state,
      XDG_DATA_HOME: p.data,
      XDG_CACHE_HOME: p.cache,
      ...(this.options.env ?? {}),
    };
    return env;
  }

  // One driver per program: its standard error is the program's (WebKitWebDriver passes
  // its own streams on to the browser it starts). Answers the driver's address.
  async startDriver() {
    const port = await freePort();
    this.driverProcess = this.desktop.track(new Child("WebKitWebDriver", [`--port=${port}`, "--host=local"], { env: this.desktop.env }));
    await this.driverProcess.spawned;
    const url = `http://127.0.0.1:${port}`;
    await waitForDriver(url, this.driverProcess);
    return url;
  }

  async start() {
    if (!fs.existsSync(this.program)) throw new Error(`${this.program} is missing: build it first`);
    const url = await this.startDriver();
    const args = Object.entries(this.programEnv()).map(([name, value]) => `${name}=${value}`);
    const capabilities = new Capabilities({
      browserName: "corvane-desktop",
      "webkitgtk:browserOptions": { binary: "/usr/bin/env", args: [...args, this.program] },
    });
    this.driver = await within(
      new Builder().usingServer(url).disableEnvironmentOverrides().withCapabilities(capabilities).build(),
      START_LIMIT_MS,
      `the driver's session with ${this.name}`,
    );
    await this.driver.manage().setTimeouts({ script: SCRIPT_LIMIT_MS, pageLoad: START_LIMIT_MS });
    this.pid = this.pids()[0];
    this.watchFamily();
    this.inspectorAddress = readEnviron(this.pid).WEBKIT_INSPECTOR_SERVER;
    await this.waitFor(this.ready, { what: `${this.name} page ready` });
  }

  /**
   * After the program restarted itself (release_restart), drives the new instance: it inherits
   * the environment, so it serves the automation inspector on the old address, where a new
   * driver attaches. Waits until its page is ready.
   */
  async followRestart() {
    const address = this.inspectorAddress;
    const isProgram = (pid) => {
      try {
        return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === this.program;
      } catch {
        return false;
      }
    };
    const until = Date.now() + START_LIMIT_MS;
    let pid;
    while (!(pid = processesMarked(APP_MARKER, this.marker).find((p) => p !== this.pid && isProgram(p)))) {
      if (Date.now() > until) throw new Error(`${this.name} did not come back after its restart`);
      await sleep(50);
    }
    await Promise.race([this.driver.quit().catch(() => {}), sleep(STOP_LIMIT_MS)]);
    await this.driverProcess.stop();
    const url = await this.startDriver();
    const capabilities = new Capabilities({
      browserName: "corvane-desktop",
      "webkitgtk:browserOptions": { targetAddress: address },
    });
    // The inspector server opens a moment after the process starts.
    for (;;) {
      try {
        this.driver = await within(
          new Builder().usingServer(url).disableEnvironmentOverrides().withCapabilities(capabilities).build(),
          Math.max(until - Date.now(), 1_000),
          `the driver's session with the restarted ${this.name}`,
        );
        break;
      } catch (error) {
        if (Date.now() > until) throw new Error(`could not attach to the restarted ${this.name}: ${error.message}`);
        await sleep(200);
      }
    }
    await this.driver.manage().setTimeouts({ script: SCRIPT_LIMIT_MS, pageLoad: START_LIMIT_MS });
    this.pid = pid;
    this.watchFamily();
    await this.waitFor(this.ready, { what: `${this.name} page ready after its restart` });
  }

  // Records the program's family every tenth of a second while the program runs (see Family).
  watchFamily() {
    this.family ??= new Family();
    clearInterval(this.familyWatch);
    const root = this.pid;
    const look = () => {
      if (!alive(root)) return clearInterval(this.familyWatch);
      this.family.record(root);
    };
    look();
    this.familyWatch = setInterval(look, 100);
    this.familyWatch.unref();
  }

  /** The program's processes (its own first, then its helpers), found by their marker. */
  pids() {
    const pids = processesMarked(APP_MARKER, this.marker);
    const driverPid = this.driverProcess?.pid;
    const main = pids.find((pid) => {
      try {
        return processParent(pid) === driverPid;
      } catch {
        return false;
      }
    });
    return main === undefined ? pids : [main, ...pids.filter((pid) => pid !== main)];
  }

  /** What the program (and its web helpers) wrote to standard error so far. */
  stderr() {
    return this.driverProcess.stderr;
  }

  /**
   * Runs FN in the page as FN(host, ...args) and answers { ok: true, value } or
   * { ok: false, error } with the rejection's text. FN may be async; its source is sent to the
   * page, so it can use only its arguments (JSON values) and the page's globals. `host` has
   * invoke(cmd, args) → parsed result, channel(onmessage) → channel argument,
   * listen(event, onevent) → event id, unlisten(event, eventId).
   */
  async run(fn, ...args) {
    const script = PAGE_PRELUDE.replace("__FUNCTION__", fn.toString());
    return this.driver.executeAsyncScript(script, ...args);
  }

  /** Like run, but answers the value and throws an Error with the page's text on rejection. */
  async value(fn, ...args) {
    const result = await this.run(fn, ...args);
    if (!result.ok) throw new Error(result.error);
    return result.value;
  }

  /** One host command from the page: { ok: true, value } or { ok: false, error }. */
  invoke(cmd, args = {}) {
    return this.run((host, cmd, args) => host.invoke(cmd, args), cmd, args);
  }

  /** Waits, with a generous limit, until the page function FN answers a truthy value. */
  async waitFor(fn, { what = "condition", limitMs = START_LIMIT_MS, args = [], describe = null } = {}) {
    const until = Date.now() + limitMs;
    let last;
    for (;;) {
      try {
        last = await this.run(fn, ...args);
        if (last.ok && last.value) return last.value;
      } catch (error) {
        // The page may be between documents.
        last = { ok: false, error: error.message };
      }
      if (Date.now() > until) {
        // DESCRIBE (a page function of ARGS) says what the page showed instead, for the report.
        const shown = describe ? ` (page: ${JSON.stringify(await this.run(describe, ...args).catch((error) => error.message))})` : "";
        throw new Error(`${what}: not reached in time (last: ${JSON.stringify(last)})${shown}`);
      }
      await sleep(50);
    }
  }

  /**
   * Clicks ELEMENT with the real pointer once it has stopped moving: a click while the layout
   * still shifts (a banner or a note coming in above) lands on whatever has come under the point.
   * It is scrolled into view first, as the driver's click would: in a windowed list the entries
   * that scrolling brings in are measured and move what is below them.
   */
  async clickWhenSettled(element, limitMs = START_LIMIT_MS) {
    await element.getDriver().executeScript((e) => e.scrollIntoView({ block: "nearest", inline: "nearest" }), element);
    await untilStill(element, limitMs);
    await element.click();
  }

  /** Clicks the button whose text is LABEL, the first inside SCOPE (an XPath) when given, once it stands still. */
  async clickButton(label, scope = "") {
    await this.clickWhenSettled(await this.driver.findElement(By.xpath(`${scope}//button[normalize-space(.)="${label}"]`)));
  }

  /**
   * Puts the real pointer over the element that LOCATE (a page function of ARGS, run as by
   * executeScript) answers, once it has stopped moving, and answers that element when the page
   * sees it hovered with no transition left running. The element is found and the pointer moved
   * again while that has not happened: a notice that comes in above shifts the layout, or adds a
   * match before the one meant, after the pointer was placed.
   */
  async hoverWhenSettled(locate, { what = "hovered", limitMs = START_LIMIT_MS, args = [] } = {}) {
    const until = Date.now() + limitMs;
    let last = "not found";
    for (;;) {
      try {
        const element = await this.driver.executeScript(locate, ...args);
        if (element) {
          await untilStill(element, Math.max(0, until - Date.now()));
          await this.driver.actions().move({ origin: element }).perform();
          const settled = Date.now() + 1_000;
          for (;;) {
            last = await this.driver.executeScript(
              // (This web engine goes on listing some finished transitions.)
              (e) =>
                !e.isConnected
                  ? "replaced"
                  : !e.matches(":hover")
                    ? "not hovered"
                    : e.getAnimations().some((animation) => animation.playState === "running")
                      ? "in transition"
                      : "",
              element,
            );
            if (last === "") return element;
            if (last === "replaced" || Date.now() > settled) break;
            await sleep(50);
          }
        }
      } catch (error) {
        // The element was replaced between finding it and moving to it.
        last = error.message;
      }
      if (Date.now() > until) throw new Error(`${what}: not reached in time (last: ${last})`);
      await sleep(100);
    }
  }

  /** Reloads the page and waits until it is ready again. */
  async reload() {
    await this.driver.navigate().refresh();
    await this.waitFor(this.ready, { what: `${this.name} page ready after reload` });
  }

  /** Saves a screenshot of the page as artifacts/window/NAME.png; answers the file's path. */
  async screenshot(name) {
    // WebKit takes the picture at the next presented frame, and an idle page presents none
    // (software compositing): keep one nearly transparent pixel changing until it is taken.
    await this.run(() => {
      const pixel = document.createElement("div");
      pixel.id = "__window-test-frame";
      pixel.style.cssText = "position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none;z-index:2147483647";
      document.documentElement.append(pixel);
      let odd = false;
      const tick = () => {
        odd = !odd;
        pixel.style.background = odd ? "rgba(0,0,0,0.004)" : "rgba(255,255,255,0.004)";
        window.__windowTestFrames = requestAnimationFrame(tick);
      };
      tick();
    });
    let png;
    try {
      png = Buffer.from(await this.driver.takeScreenshot(), "base64");
    } finally {
      await this.run(() => {
        cancelAnimationFrame(window.__windowTestFrames);
        document.getElementById("__window-test-frame")?.remove();
      });
    }
    return writeArtifact(name, png);
  }

  /** The program's mapped top-level X windows: [{ id, title, x, y, width, height }]. */
  async nativeWindows() {
    const windows = [];
    for (const id of await this.desktop.xdotool("search", "--onlyvisible", "--pid", String(this.pid), ".")) {
      let title, geometry;
      try {
        [title] = await this.desktop.xdotool("getwindowname", id);
        geometry = (await this.desktop.xdotool("getwindowgeometry", "--shell", id)).join("\n");
      } catch {
        continue; // destroyed meanwhile
      }
      const number = (key) => Number(geometry.match(new RegExp(`^${key}=(-?\\d+)`, "m"))[1]);
      windows.push({ id, title: title ?? "", x: number("X"), y: number("Y"), width: number("WIDTH"), height: number("HEIGHT") });
    }
    return windows;
  }

  /**
   * Gives the window titled TITLE the input focus, as a window manager would on a click: with
   * none, no window has it, and the page's focus styles never apply.
   */
  async focusNativeWindow(title) {
    const window = await this.waitForNativeWindow(title);
    await this.desktop.xdotool("windowfocus", "--sync", window.id);
  }

  /** Waits, with a generous limit, until the program shows a top-level window titled TITLE. */
  async waitForNativeWindow(title, limitMs = START_LIMIT_MS) {
    const until = Date.now() + limitMs;
    for (;;) {
      const found = (await this.nativeWindows()).find((window) => window.title === title);
      if (found) return found;
      if (Date.now() > until) throw new Error(`no window titled "${title}" appeared`);
      await sleep(50);
    }
  }

  /**
   * Answers the open file chooser titled TITLE: types CHOICE into its location field and
   * accepts, or cancels it when CHOICE is null. Resolves once the chooser has closed.
   */
  async answerFileChooser(title, choice) {
    const chooser = await this.waitForNativeWindow(title);
    const closed = async (limitMs) => {
      const until = Date.now() + limitMs;
      while (Date.now() < until) {
        if (!(await this.nativeWindows()).some((window) => window.id === chooser.id)) return true;
        await sleep(50);
      }
      return false;
    };
    // Keys go to the focused window, and with no window manager nobody gives the chooser
    // focus. A Return that arrives while the location field is still completing the typed
    // path is swallowed, so it is repeated while the chooser stays open.
    await this.desktop.xdotool("windowfocus", "--sync", chooser.id);
    if (choice !== null) {
      // Out of the "Recent" view first (a folder typed there cannot be chosen), then the
      // location field.
      await this.desktop.xdotool("key", "--clearmodifiers", "alt+Home");
      await this.desktop.xdotool("key", "--clearmodifiers", "ctrl+l");
      await this.desktop.xdotool("key", "--clearmodifiers", "ctrl+a");
      await this.desktop.xdotool("type", "--clearmodifiers", "--delay", "5", choice);
    }
    for (let attempt = 0; attempt < 10; attempt++) {
      await this.desktop.xdotool("windowfocus", "--sync", chooser.id);
      await this.desktop.xdotool("key", "--clearmodifiers", choice === null ? "Escape" : "Return");
      if (await closed(1_000)) return;
    }
    const picture = await this.desktop.screenshotScreen(`${this.name}-file-chooser-stuck`);
    throw new Error(`the file chooser "${title}" did not close (screen: ${picture})`);
  }

  /**
   * Asks the program to quit as its Quit item does (companion_quit, sent without waiting for
   * an answer) and waits until its own process has exited.
   */
  async quitFromPage() {
    const pid = this.pid;
    // The program may exit before the driver has its answer.
    await this.driver
      .executeScript(() => {
        void window.__corvaneShell.invoke("companion_quit").catch(() => {});
      })
      .catch(() => {});
    const until = Date.now() + STOP_LIMIT_MS;
    while (alive(pid) && Date.now() < until) await sleep(25);
    if (alive(pid)) throw new Error(`${this.name} did not exit after companion_quit`);
  }

  /**
   * What the program left behind: its processes still running once they had time to end, as
   * [{ pid, command }]. Its processes are everything that carries its marker and everything
   * its family record names (see Family): by parent links, session or group. Call it after the program has
   * exited, before quit() or the desktop's stop() end whatever is left by marker; a test
   * that passes only because that clean-up ended a leftover proves nothing.
   * except: pids that may run, each with all its descendants (a restarted client, say).
   */
  async leftovers({ except = [], limitMs = STOP_LIMIT_MS } = {}) {
    const remaining = () => {
      const allowed = descendantsOf(except);
      const own = new Set([...processesMarked(APP_MARKER, this.marker), ...(this.family?.living() ?? [])]);
      for (const pid of [process.pid, this.driverProcess?.pid]) own.delete(pid);
      return [...own].filter((pid) => !allowed.has(pid));
    };
    const until = Date.now() + limitMs;
    while (remaining().length > 0 && Date.now() < until) await sleep(25);
    return remaining().map((pid) => ({ pid, command: commandLine(pid) }));
  }

  /** Ends the session, the program with every process it started, and its driver. */
  async quit() {
    if (this.stopped) return;
    this.stopped = true;
    if (this.driver) {
      // Deleting the session closes the window; the program is ended by pid below anyway.
      await Promise.race([this.driver.quit().catch(() => {}), sleep(STOP_LIMIT_MS)]);
    }
    clearInterval(this.familyWatch);
    await endProcesses(this.pids());
    await this.driverProcess?.stop();
    await endProcesses([...new Set([...processesMarked(APP_MARKER, this.marker), ...(this.family?.living() ?? [])])]);
    this.desktop.apps.delete(this);
  }
}

function writeArtifact(name, png) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  fs.writeFileSync(file, png);
  return file;
}

async function waitForDriver(url, driverProcess) {
  const until = Date.now() + START_LIMIT_MS;
  for (;;) {
    try {
      const response = await fetch(`${url}/status`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    if (!driverProcess.running) throw new Error(`WebKitWebDriver exited: ${driverProcess.stderr.trim()}`);
    if (Date.now() > until) throw new Error("WebKitWebDriver did not answer in time");
    await sleep(25);
  }
}

/**
 * A fresh profile whose preferences name a workspace folder with the fake engine installed in
 * it (.venv/bin/corvane, a symlink), as discovery finds a workspace installation first.
 * Answers { profile, workspace }.
 */
/** Puts TEXT into the chat composer as typing would (React sees the input), without sending it. */
export function fillComposer(app, text) {
  return app.value((_host, text) => {
    const box = document.querySelector(".composer textarea");
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, text);
    box.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
}

export function fakeEngineWorkspace(desktop) {
  const profile = desktop.createProfile();
  const workspace = path.join(profile.home, "subnet-project");
  fs.mkdirSync(path.join(workspace, ".venv", "bin"), { recursive: true });
  fs.symlinkSync(path.join(repoRoot, "tests", "fake-engine", "corvane"), path.join(workspace, ".venv", "bin", "corvane"));
  const folder = path.join(profile.config, "ai.corvane.desktop");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "preferences.json"), JSON.stringify({ executable: null, cwd: workspace, closeToTray: false }));
  return { profile, workspace };
}

/**
 * Starts PROGRAM (in the build folder, or an absolute path) as a user would, without a driver,
 * on the desktop with PROFILE (default: a fresh one) and the given variables; answers the child
 * (with `ended`, its exit) once its window is up and its page has a web process.
 */
export async function startPlain(desktop, program, env = {}, profile = desktop.createProfile()) {
  const child = spawn(path.isAbsolute(program) ? program : path.join(buildDir, program), [], {
    env: {
      ...desktop.env,
      HOME: profile.home,
      XDG_CONFIG_HOME: profile.config,
      XDG_STATE_HOME: profile.state,
      XDG_DATA_HOME: profile.data,
      XDG_CACHE_HOME: profile.cache,
      ...env,
    },
    stdio: "ignore",
  });
  child.ended = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  await until(async () => (await desktop.xdotool("search", "--onlyvisible", "--pid", String(child.pid), ".")).length > 0, `${program}'s window`);
  await until(() => descendants(child.pid).some((pid) => commandLine(pid).includes("WebKitWebProcess")), `${program}'s web process`);
  return child;
}

/** Quits APP (if it started) from its page and checks that it left nothing running; stops DESKTOP in any case. */
export async function quitAndStop(desktop, app) {
  try {
    if (app) {
      await app.quitFromPage();
      assert.deepEqual(await app.leftovers(), [], "what the client left behind");
    }
  } finally {
    await desktop?.stop();
  }
}

/**
 * PROMISE, or a rejection naming WHAT once LIMIT_MS have passed: a driver whose browser never
 * answers would otherwise hold its request, and the whole run, for ever.
 */
function within(promise, limitMs, what) {
  let timer;
  const limit = new Promise((_resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${limitMs} ms`)), limitMs);
  });
  return Promise.race([promise, limit]).finally(() => clearTimeout(timer));
}

// Waits until `check` answers something truthy and answers it; `what` names the awaited
// condition in the failure. The limit only bounds a wait, it never measures speed.
export async function until(check, what, limitMs = 30_000) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`${what}: not reached in time`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Whether the process runs (a zombie counts as gone: nothing here reaps orphans).
export function processAlive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}
