// No engine process outlives the real client, however it ends: the engine's child, its
// grandchild in a session of its own and a daemon that left the engine's session, group
// and parent links all end on engine_stop, on a new start, on quit and when the client is
// killed outright; and the page still gets the engine's "exit" event after a stop.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { fakeEngineWorkspace, processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const fakeEngine = path.join(repoRoot, "tests/fake-engine/corvane");
const ENGINE_DISCONNECTED = "The engine disconnected. Refresh to reconnect your chat.";

let desktop;

before(async () => {
  desktop = await startDesktop();
});

after(async () => {
  await desktop?.stop();
});

// A client whose engines start a child, a grandchild and a daemon, each start writing
// their pids to its own file.
async function launchClient() {
  const profile = desktop.createProfile();
  const app = await desktop.launch({
    profile,
    env: { FAKE_ENGINE_SCENARIO: "family,daemon", FAKE_ENGINE_PID_FILE: path.join(profile.home, "tree.json") },
  });
  return app;
}

// Starts the fake engine from the page, its events kept in window.__engineEvents; answers
// the engine id and the pids of its tree.
async function startEngine(app) {
  const pidFile = path.join(app.profile.home, "tree.json");
  fs.rmSync(pidFile, { force: true });
  const launch = await app.value(
    (host, executable, cwd) => {
      window.__engineEvents ??= [];
      return host.invoke("engine_start", {
        executable,
        cwd,
        events: host.channel((event) => window.__engineEvents.push(event)),
      });
    },
    fakeEngine,
    app.profile.home,
  );
  await until(() => fs.existsSync(pidFile), "the engine's pid file");
  const pids = JSON.parse(fs.readFileSync(pidFile, "utf8"));
  const tree = [pids.engine, pids.child, pids.grandchild, pids.daemon];
  assert.ok(tree.every(processAlive), `the whole tree runs: ${JSON.stringify(pids)}`);
  return { id: launch.engineId, tree };
}

// A page function: the data of the exit events of engine ID so far, or null before the first.
const exitEvents = (host, id) => {
  const exits = window.__engineEvents.filter((event) => event.engineId === id && event.kind === "exit");
  return exits.length > 0 ? exits.map((event) => event.data) : null;
};

test("engine_stop, a new start and quit end the engine's tree, daemon included, and the exit event comes", async () => {
  const app = await launchClient();
  const first = await startEngine(app);
  assert.deepEqual(await app.invoke("engine_stop", { engineId: first.id }), { ok: true, value: null });
  for (const pid of first.tree) assert.equal(processAlive(pid), false, `process ${pid} of engine ${first.id} is left`);
  assert.deepEqual(await app.waitFor(exitEvents, { what: "the exit event", args: [first.id] }), [ENGINE_DISCONNECTED]);

  const second = await startEngine(app);
  const third = await startEngine(app);
  for (const pid of second.tree) assert.equal(processAlive(pid), false, `process ${pid} of engine ${second.id} is left`);
  await app.waitFor(exitEvents, { what: "the replaced engine's exit event", args: [second.id] });

  await app.quitFromPage();
  assert.deepEqual(await app.leftovers(), []);
  for (const pid of third.tree) assert.equal(processAlive(pid), false, `process ${pid} of engine ${third.id} is left`);
  await app.quit();
});

test("a client killed with SIGKILL leaves no process of its engine behind", async () => {
  const app = await launchClient();
  const { tree } = await startEngine(app);
  process.kill(app.pid, "SIGKILL");
  assert.deepEqual(await app.leftovers(), []);
  for (const pid of tree) assert.equal(processAlive(pid), false, `engine process ${pid} is left behind`);
  await app.quit();
});

// The other children of the client: an engine run that hangs after starting a child and a
// grandchild in a session of its own, for each kind of run. The page starts the run (the
// version probe starts by itself with discovery); then the run's time-out, a quit from the
// page, SIGTERM or SIGKILL of the client must leave no process of that tree.
const kinds = [
  {
    name: "version probe",
    family: "version",
    env: { FAKE_ENGINE_VERSION_MODE: "hang" },
    // Discovery probes the workspace's engine as soon as the page starts.
    profile: (desktop) => fakeEngineWorkspace(desktop).profile,
    start: null,
    // The probe's fifteen seconds, with room for a slow machine.
    timeoutMs: 40_000,
  },
  {
    name: "release status",
    family: "release",
    env: { FAKE_ENGINE_RELEASE_MODE: "hang" },
    profile: (desktop) => desktop.createProfile(),
    start: { cmd: "release_status", args: (home) => ({ executable: fakeEngine, cwd: home, force: false }) },
    timeoutMs: 70_000,
    timeoutText: "Release check timed out",
  },
  {
    name: "update",
    family: "update",
    env: { FAKE_ENGINE_UPDATE_DELAY_MS: "600000" },
    profile: (desktop) => desktop.createProfile(),
    start: { cmd: "release_update", args: (home) => ({ executable: fakeEngine, cwd: home }) },
    timeoutMs: null, // the update has no time limit
  },
];

// Starts the client with a hanging KIND run started, and answers the run's tree.
async function launchHangingRun(kind) {
  const profile = kind.profile(desktop);
  const pidFile = path.join(profile.home, `${kind.family}-tree.json`);
  const app = await desktop.launch({
    profile,
    env: { FAKE_ENGINE_SCENARIO: "family", FAKE_ENGINE_FAMILY_ON: kind.family, FAKE_ENGINE_PID_FILE: pidFile, ...kind.env },
  });
  if (kind.start) {
    // Not awaited: the outcome, when it comes, is kept in the page.
    await app.value(
      (host, cmd, args) => {
        window.__runOutcome = null;
        host.invoke(cmd, args).then(
          (value) => (window.__runOutcome = { ok: true, value }),
          (error) => (window.__runOutcome = { ok: false, error: String(error?.message ?? error) }),
        );
        return null;
      },
      kind.start.cmd,
      kind.start.args(profile.home),
    );
  }
  await until(() => fs.existsSync(pidFile), `the ${kind.name}'s pid file`);
  const pids = JSON.parse(fs.readFileSync(pidFile, "utf8"));
  const tree = [pids.engine, pids.child, pids.grandchild];
  assert.ok(tree.every(processAlive), `the ${kind.name}'s tree runs: ${JSON.stringify(pids)}`);
  return { app, tree };
}

const endings = {
  async "its time-out"(app, kind, tree) {
    if (kind.timeoutText) {
      const outcome = await app.waitFor(() => window.__runOutcome, { what: "the run's outcome", limitMs: kind.timeoutMs });
      assert.deepEqual(outcome, { ok: false, error: kind.timeoutText });
    }
    // Bounds the wait only; the tree must be gone while the client still runs.
    await until(() => tree.every((pid) => !processAlive(pid)), `the ${kind.name}'s tree ending`, kind.timeoutMs);
    assert.ok(processAlive(app.pid), "the client runs on");
    await app.quitFromPage();
  },
  async "a quit from the page"(app) {
    await app.quitFromPage();
  },
  async SIGTERM(app) {
    process.kill(app.pid, "SIGTERM");
    await until(() => !processAlive(app.pid), "the client's exit after SIGTERM");
  },
  async SIGKILL(app) {
    process.kill(app.pid, "SIGKILL");
    await until(() => !processAlive(app.pid), "the client's end after SIGKILL");
  },
};

for (const kind of kinds) {
  for (const [ending, end] of Object.entries(endings)) {
    if (ending === "its time-out" && !kind.timeoutMs) continue;
    test(`a hanging ${kind.name} ends with its whole tree at ${ending}`, async () => {
      const { app, tree } = await launchHangingRun(kind);
      await end(app, kind, tree);
      assert.deepEqual(await app.leftovers(), []);
      for (const pid of tree) assert.equal(processAlive(pid), false, `process ${pid} of the ${kind.name} is left`);
      await app.quit();
    });
  }
}

test("the dashboard, and only it, outlives a quit with its whole tree", async () => {
  const profile = desktop.createProfile();
  const pidFile = path.join(profile.home, "dashboard-tree.json");
  const app = await desktop.launch({
    profile,
    env: { FAKE_ENGINE_SCENARIO: "family", FAKE_ENGINE_FAMILY_ON: "dashboard", FAKE_ENGINE_PID_FILE: pidFile },
  });
  assert.deepEqual(await app.invoke("dashboard_open", { executable: fakeEngine, cwd: profile.home, session: null }), {
    ok: true,
    value: null,
  });
  const pids = JSON.parse(fs.readFileSync(pidFile, "utf8"));
  const tree = [pids.engine, pids.child, pids.grandchild];
  // What keeps the dashboard's orphans from becoming the client's: its parent.
  const stat = fs.readFileSync(`/proc/${pids.engine}/stat`, "utf8");
  const keeper = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);

  await app.quitFromPage();
  assert.deepEqual(await app.leftovers({ except: [keeper] }), []);
  for (const pid of tree) assert.ok(processAlive(pid), `dashboard process ${pid} ended with the client`);
  process.kill(keeper, "SIGTERM");
  await until(() => tree.every((pid) => !processAlive(pid)), "the dashboard's end when asked");
  await app.quit();
});
