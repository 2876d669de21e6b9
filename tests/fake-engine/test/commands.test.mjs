// The fake engine's other command lines: version probe, release status, update,
// dashboard, and the child and grandchild it can leave behind.

import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readlinkSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, describe, test } from "node:test";
import { fileURLToPath } from "node:url";

const ENGINE = fileURLToPath(new URL("../corvane", import.meta.url));
const scratch = mkdtempSync(join(tmpdir(), "fake-engine-commands-"));
after(() => rmSync(scratch, { recursive: true, force: true }));

function run(args, env = {}) {
  return spawnSync(ENGINE, args, { env: { ...process.env, ...env }, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

const RELEASE_ARGS = [
  "release",
  "status",
  "--json",
  "--client",
  "desktop",
  "--client-version",
  "0.25.3",
  "--pid",
  "4242",
  "--location",
  "/opt/corvane-desktop",
];

describe("--version", () => {
  const cases = [
    { mode: "ok", stdout: "Corvane Agent v0.9.0\n", stderr: "", status: 0 },
    { mode: "exit1", stdout: "Corvane Agent v0.9.0\n", stderr: "", status: 1 },
    { mode: "no-prefix", stdout: "0.9.0\n", stderr: "", status: 0 },
    { mode: "lowercase", stdout: "corvane agent v0.9.0\n", stderr: "", status: 0 },
    { mode: "stderr-only", stdout: "", stderr: "Corvane Agent v0.9.0\n", status: 0 },
    { mode: "prefix-only", stdout: "Corvane Agent v\n", stderr: "", status: 0 },
  ];
  for (const { mode, stdout, stderr, status } of cases) {
    test(`mode ${mode}`, () => {
      const result = run(["--version"], { FAKE_ENGINE_VERSION_MODE: mode });
      assert.deepEqual({ stdout: result.stdout, stderr: result.stderr, status: result.status }, { stdout, stderr, status });
    });
  }

  test("the version line straddles the probe's 16,384-byte limit in mode cut", () => {
    const { stdout } = run(["--version"], { FAKE_ENGINE_VERSION_MODE: "cut" });
    const seen = Buffer.from(stdout).subarray(0, 16384).toString();
    assert.equal(seen.split("\n").at(-1), "Corvane Agent v0.9");
  });
});

describe("release status", () => {
  test("prints one record that names the asking client", () => {
    const result = run([...RELEASE_ARGS, "--force"]);
    assert.equal(result.status, 0);
    const record = JSON.parse(result.stdout);
    assert.equal(record.update_available, false);
    assert.equal(record.current_version, "0.9.0");
    assert.deepEqual(record.request, { client: "desktop", client_version: "0.25.3", pid: 4242, location: "/opt/corvane-desktop", force: true });
    assert.equal(record.components.find((c) => c.id === "desktop").installed_version, "0.25.3");
  });

  const failures = [
    { name: "a failing check", args: RELEASE_ARGS, env: { FAKE_ENGINE_RELEASE_MODE: "fail" }, status: 2, stderr: /network is unreachable/ },
    {
      name: "another exit code",
      args: RELEASE_ARGS,
      env: { FAKE_ENGINE_RELEASE_MODE: "fail", FAKE_ENGINE_RELEASE_EXIT: "7" },
      status: 7,
      stderr: /./,
    },
    {
      name: "a command line out of order",
      args: ["release", "status", "--client", "desktop", "--json"],
      env: {},
      status: 64,
      stderr: /unexpected release command line/,
    },
  ];
  for (const { name, args, env, status, stderr } of failures) {
    test(name, () => {
      const result = run(args, env);
      assert.equal(result.status, status);
      assert.match(result.stderr, stderr);
    });
  }

  test("invalid JSON exits 0 with output no JSON reader accepts", () => {
    const result = run(RELEASE_ARGS, { FAKE_ENGINE_RELEASE_MODE: "invalid-json" });
    assert.equal(result.status, 0);
    assert.throws(() => JSON.parse(result.stdout));
  });
});

describe("update --yes", () => {
  for (const code of [0, 3, 5]) {
    test(`exits with ${code} after talking on both streams`, () => {
      const result = run(["update", "--yes"], { FAKE_ENGINE_UPDATE_EXIT: String(code) });
      assert.equal(result.status, code);
      assert.match(result.stdout, /Checking for updates/);
      assert.match(result.stderr, /PYTHONUNBUFFERED=/);
    });
  }
});

describe("the staged update", () => {
  test("offers an update until a finished update run, then asks for the desktop's restart", () => {
    const state = join(scratch, "release-state");
    const env = { FAKE_ENGINE_RELEASE_MODE: "staged", FAKE_ENGINE_RELEASE_STATE: state };
    const desktop = (record) => record.components.find((c) => c.id === "desktop").state;
    const before = JSON.parse(run(RELEASE_ARGS, env).stdout);
    assert.deepEqual([before.update_available, desktop(before)], [true, "current"]);
    assert.equal(run(["update", "--yes"], { ...env, FAKE_ENGINE_UPDATE_EXIT: "5" }).status, 5);
    assert.equal(JSON.parse(run(RELEASE_ARGS, env).stdout).update_available, true, "a failed run changes nothing");
    assert.equal(run(["update", "--yes"], env).status, 0);
    const after = JSON.parse(run(RELEASE_ARGS, env).stdout);
    assert.deepEqual([after.update_available, after.current_version, desktop(after)], [false, "0.10.0", "restart_required"]);
  });
});

describe("dashboard", () => {
  test("announces a serving address, which answers, and keeps running", async (t) => {
    const child = spawn(ENGINE, ["dashboard", "--session", "session-7"], { stdio: ["ignore", "pipe", "pipe"] });
    t.after(() => child.kill("SIGKILL"));
    let output = "";
    const line = await new Promise((resolve, reject) => {
      child.stdout.on("data", (data) => {
        output += data;
        const ready = output.split("\n").find((l) => l.startsWith("Corvane dashboard: http"));
        if (ready) resolve(ready);
      });
      child.once("exit", (code) => reject(new Error(`dashboard exited with ${code}: ${output}`)));
    });
    const url = line.slice("Corvane dashboard: ".length);
    assert.match(url, /\?session=session-7$/);
    const page = await (await fetch(url)).text();
    assert.match(page, /session: session-7/);
    assert.equal(child.exitCode, null);
  });

  test("mode exit ends early with the chosen code", () => {
    const result = run(["dashboard"], { FAKE_ENGINE_DASHBOARD_MODE: "exit", FAKE_ENGINE_DASHBOARD_EXIT: "4" });
    assert.equal(result.status, 4);
    assert.doesNotMatch(result.stdout, /Corvane dashboard: http/);
  });
});

describe("child, grandchild and daemon", () => {
  // Starts `corvane acp` with the scenario; answers the engine and the pids it wrote.
  async function startWith(scenario, pidFile) {
    const engine = spawn(ENGINE, ["acp"], {
      env: { ...process.env, FAKE_ENGINE_SCENARIO: scenario, FAKE_ENGINE_PID_FILE: pidFile },
      stdio: ["pipe", "pipe", "pipe"],
    });
    // What it starts is in place before the engine reads its input: its first answer means the file is there.
    const answered = new Promise((resolve) => engine.stdout.once("data", resolve));
    engine.stdin.write(
      JSON.stringify({ jsonrpc: "2.0", id: 0, method: "initialize", params: { protocolVersion: 1, clientCapabilities: {} } }) + "\n",
    );
    await answered;
    engine.stdout.resume();
    return { engine, pids: JSON.parse(readFileSync(pidFile, "utf8")) };
  }
  const stat = (pid) => readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");

  test("the engine starts a child, and the child a grandchild in a session of its own", async () => {
    const { engine, pids } = await startWith("family", join(scratch, "family.json"));
    const exited = new Promise((resolve) => engine.once("exit", resolve));
    try {
      assert.equal(pids.engine, engine.pid);
      assert.equal(Number(stat(pids.child)[1]), pids.engine, "the child's parent is the engine");
      assert.equal(Number(stat(pids.grandchild)[1]), pids.child, "the grandchild's parent is the child");
      assert.equal(Number(stat(pids.grandchild)[3]), pids.grandchild, "the grandchild leads its own session");
      assert.notEqual(Number(stat(pids.child)[3]), pids.child);
    } finally {
      for (const pid of [pids.grandchild, pids.child]) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
      engine.stdin.end();
      await exited;
    }
  });
  test("the daemon is an orphan of its own session that holds the engine's output", async () => {
    const { engine, pids } = await startWith("daemon", join(scratch, "daemon.json"));
    try {
      assert.deepEqual(Object.keys(pids).sort(), ["daemon", "engine"]);
      const [, parent, group, session] = stat(pids.daemon);
      assert.notEqual(Number(parent), pids.engine);
      assert.equal(Number(session), pids.daemon, "the daemon leads its own session");
      assert.equal(Number(group), pids.daemon);
      for (const fd of [1, 2]) {
        assert.equal(readlinkSync(`/proc/${pids.daemon}/fd/${fd}`), readlinkSync(`/proc/${pids.engine}/fd/${fd}`));
      }
      process.kill(pids.daemon, "SIGTERM");
      await new Promise((resolve) => setTimeout(resolve, 100));
      assert.notEqual(stat(pids.daemon)[0], "Z", "the daemon ignores SIGTERM");
    } finally {
      try {
        process.kill(pids.daemon, "SIGKILL");
      } catch {
        // already gone
      }
      engine.kill("SIGKILL");
    }
  });
});
