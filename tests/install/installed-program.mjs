// Starts an installed client as a user would (no driver) on a private virtual desktop, with
// the fake engine in its saved workspace: its window comes up, it connects through the tree
// guard installed beside it, and closing the window ends it with nothing of it left running.
//   node tests/install/installed-program.mjs PREFIX   (the program is PREFIX/bin/corvane-desktop)
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { commandLine, descendants, fakeEngineWorkspace, processAlive, repoRoot, startDesktop, startPlain, until } from "../window/harness.mjs";

const prefix = path.resolve(process.argv[2] ?? "");
const program = path.join(prefix, "bin", "corvane-desktop");
const guard = path.join(prefix, "libexec", "corvane-desktop", "corvane-tree-guard");
const closeScript = path.join(repoRoot, "tests", "window", "x11_close.py");

const executable = (pid) => {
  try {
    return fs.readlinkSync(`/proc/${pid}/exe`);
  } catch {
    return "";
  }
};
const parent = (pid) => Number(fs.readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[1]);

const desktop = await startDesktop();
let client;
try {
  const { profile } = fakeEngineWorkspace(desktop);
  const engineLog = path.join(profile.home, "engine.log");
  client = await startPlain(desktop, program, { FAKE_ENGINE_LOG: engineLog }, profile);
  const [window] = await desktop.xdotool("search", "--onlyvisible", "--pid", String(client.pid), ".");
  assert.deepEqual(await desktop.xdotool("getwindowname", window), ["Corvane"]);

  // The engine runs below the installed guard, which runs below the client.
  const engineStart = await until(() => {
    if (!fs.existsSync(engineLog)) return null;
    const records = fs
      .readFileSync(engineLog, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
    return records.find((entry) => entry.event === "start" && entry.command === "acp");
  }, "the engine started by the installed client");
  assert.equal(executable(engineStart.ppid), guard, "the engine's parent is the installed tree guard");
  assert.equal(parent(engineStart.ppid), client.pid, "the guard runs below the client");

  // Everything of it while it runs; none of it may outlive it.
  const seen = descendants(client.pid);
  await desktop.exec("python3", [closeScript, window]);
  const ended = await client.ended;
  assert.deepEqual(ended, { code: 0, signal: null }, "the client ended by closing its window");
  await until(() => seen.every((pid) => !processAlive(pid)), "every process of the client ended").catch(() => {});
  assert.deepEqual(seen.filter(processAlive).map(commandLine), [], "what the client left behind");
  console.log(`installed program ok: ${program}`);
} finally {
  if (client && client.exitCode === null && client.signalCode === null) client.kill("SIGKILL");
  await desktop.stop();
}
