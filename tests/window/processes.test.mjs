// No engine process outlives the real client, however it ends: the engine's child, its
// grandchild in a session of its own and a daemon that left the engine's session, group
// and parent links all end on engine_stop, on a new start, on quit and when the client is
// killed outright; and the page still gets the engine's "exit" event after a stop.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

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
  assert.deepEqual(
    await app.waitFor(exitEvents, { what: "the exit event", args: [first.id] }),
    [ENGINE_DISCONNECTED],
  );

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
