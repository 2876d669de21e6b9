// release_restart in the real client: the running engine's whole tree ends, the old client
// exits, a new client process runs in its place, and the page's call never settles.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { repoRoot, startDesktop } from "./harness.mjs";

const fakeEngine = path.join(repoRoot, "tests/fake-engine/corvane");
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Bounds a wait for something that must happen; never a measure of speed.
const LIMIT_MS = 30_000;

function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2)[0] !== "Z";
  } catch {
    return false;
  }
}

async function eventually(check, what) {
  const until = Date.now() + LIMIT_MS;
  while (!(await check())) {
    if (Date.now() > until) throw new Error(`${what} did not happen`);
    await sleep(50);
  }
}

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
  assert.ok(alive(oldClient));

  const started = await app.run(
    (host, executable, cwd) => host.invoke("engine_start", { executable, cwd, events: host.channel(() => {}) }),
    fakeEngine,
    profile.home,
  );
  assert.equal(started.ok, true, started.error);
  await eventually(() => fs.existsSync(pidFile), "the engine's family pid file");
  const family = JSON.parse(fs.readFileSync(pidFile, "utf8"));
  const tree = [family.engine, family.child, family.grandchild];
  assert.ok(tree.every(alive));

  // The call is sent and left pending: it never answers, the page goes away with its client.
  await app.driver.executeScript(() => {
    window.webkit.messageHandlers.corvane.postMessage(JSON.stringify({ cmd: "release_restart", args: {} }));
  });

  await eventually(() => !alive(oldClient), "the old client's exit");
  for (const pid of tree) assert.equal(alive(pid), false, `engine process ${pid} is left behind`);
  // The new instance inherits the old one's environment, so it carries the same app marker.
  const isClient = (pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0] === app.program;
    } catch {
      return false;
    }
  };
  await eventually(
    () => app.pids().some((pid) => pid !== oldClient && alive(pid) && isClient(pid)),
    "a new client process",
  );
  await app.quit();
});
