// release_restart in the real client: the running engine's whole tree ends, the old client
// exits, a new client process runs in its place, and the page's call never settles.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const fakeEngine = path.join(repoRoot, "tests/fake-engine/corvane");

let desktop;

before(async () => {
  desktop = await startDesktop();
});

after(async () => {
  await desktop?.stop();
});

test("release_restart ends the engine, then a new client replaces the old one", async () => {
  const profile = desktop.createProfile();
  const pidFile = path.join(profile.home, "engine-family.json");
  const app = await desktop.launch({
    profile,
    env: { FAKE_ENGINE_SCENARIO: "family", FAKE_ENGINE_PID_FILE: pidFile },
  });
  const oldClient = app.pid;
  assert.ok(processAlive(oldClient));

  const started = await app.run(
    (host, executable, cwd) => host.invoke("engine_start", { executable, cwd, events: host.channel(() => {}) }),
    fakeEngine,
    profile.home,
  );
  assert.equal(started.ok, true, started.error);
  await until(() => fs.existsSync(pidFile), "the engine's family pid file");
  const family = JSON.parse(fs.readFileSync(pidFile, "utf8"));
  const tree = [family.engine, family.child, family.grandchild];
  assert.ok(tree.every(processAlive));

  // The call is sent and left pending: it never answers, the page goes away with its client.
  await app.driver.executeScript(() => {
    void window.__corvaneShell.invoke("release_restart");
  });

  await until(() => !processAlive(oldClient), "the old client's exit");
  for (const pid of tree) assert.equal(processAlive(pid), false, `engine process ${pid} is left behind`);
  // The new instance inherits the old one's environment, so it carries the same app marker.
  const isClient = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === app.program;
    } catch {
      return false;
    }
  };
  const newClient = await until(() => app.pids().find((pid) => pid !== oldClient && processAlive(pid) && isClient(pid)), "a new client process");
  assert.deepEqual(await app.leftovers({ except: [newClient] }), []);
  await app.quit();
});
