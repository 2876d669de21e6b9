// A child and a grandchild of the engine, for tests that check that ending the
// engine ends everything it started. The child stays in the engine's process
// group; the grandchild runs in a session of its own (setsid), so only a
// descendant scan finds it. Both just sleep until they are killed, or until the
// lifetime bound passes.
//
// And a daemon, left the way a daemonising tool leaves one: an intermediate in a
// new session starts it in another new session and exits, so the daemon has no
// parent link to the engine and shares neither its session nor its group. It
// keeps the engine's standard output and error open and ignores every signal
// but SIGKILL.
//
// Run as a script, this file is the child ("child"), the grandchild
// ("grandchild"), the daemon's intermediate ("launcher") or the daemon ("daemon").

import { spawn } from "node:child_process";
import { renameSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { idleUntilLifetimeEnds, options } from "./options.js";

const self = fileURLToPath(import.meta.url);

function ignoreTermination() {
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => {});
}

// A process that started another over an IPC channel learns its pid only once the other
// is ready, so that a signal sent as soon as the pid is known meets the process as it is
// meant to be (ignoring termination, say), not a program still loading.
function startReady(role, stdio, env = process.env) {
  const started = spawn(process.execPath, [self, role], { stdio: [...stdio, "ipc"], detached: true, env });
  return new Promise((resolve, reject) => {
    started.once("error", reject);
    started.once("message", () => {
      started.disconnect();
      started.unref();
      resolve(started.pid);
    });
  });
}

function reportReady() {
  process.send({ ready: true }, () => process.disconnect());
}

/** Writes the pids of what the engine started ({"engine", …}) to FAKE_ENGINE_PID_FILE, whole. */
export function writePidFile(pids) {
  if (!options.pidFile) {
    process.stderr.write(`fake engine: family ${JSON.stringify(pids)} (FAKE_ENGINE_PID_FILE is not set)\n`);
    return;
  }
  const temporary = `${options.pidFile}.${process.pid}.tmp`;
  writeFileSync(temporary, JSON.stringify(pids) + "\n");
  renameSync(temporary, options.pidFile);
}

/**
 * Starts the child, which starts the grandchild; resolves to
 * {"engine", "child", "grandchild"} once both run.
 * With holdPipes the two inherit the engine's standard output and error.
 */
export function spawnFamily({ holdPipes = false } = {}) {
  const output = holdPipes ? "inherit" : "ignore";
  const child = spawn(process.execPath, [self, "child"], {
    stdio: ["ignore", output, output, "ipc"],
    env: { ...process.env, FAKE_ENGINE_FAMILY_OUTPUT: output },
  });
  return new Promise((resolve, reject) => {
    child.once("error", reject);
    child.once("message", (message) => {
      const pids = { engine: process.pid, child: child.pid, grandchild: message.grandchild };
      child.disconnect();
      child.unref();
      resolve(pids);
    });
  });
}

/**
 * Leaves the daemon behind; resolves to {"daemon"} once its intermediate has
 * exited, so that the daemon is an orphan by then.
 */
export function spawnDaemon() {
  const launcher = spawn(process.execPath, [self, "launcher"], {
    stdio: ["ignore", "inherit", "inherit", "ipc"],
    detached: true,
  });
  return new Promise((resolve, reject) => {
    let daemon = null;
    launcher.once("error", reject);
    launcher.once("message", (message) => (daemon = message.daemon));
    launcher.once("exit", () => (daemon ? resolve({ daemon }) : reject(new Error("the daemon did not start"))));
  });
}

async function runLauncher() {
  const daemon = await startReady("daemon", ["ignore", "inherit", "inherit"]);
  process.send({ daemon }, () => process.exit(0));
}

function runDaemon() {
  ignoreTermination();
  reportReady();
  idleUntilLifetimeEnds();
}

async function runChild() {
  if (options.has("family-stubborn")) ignoreTermination();
  const output = process.env.FAKE_ENGINE_FAMILY_OUTPUT === "inherit" ? "inherit" : "ignore";
  const grandchild = await startReady("grandchild", ["ignore", output, output]);
  process.send({ grandchild });
  // The channel closes when the engine has the pids; the child keeps sleeping.
  process.on("disconnect", () => {});
  idleUntilLifetimeEnds();
}

function runGrandchild() {
  if (options.has("family-stubborn")) ignoreTermination();
  reportReady();
  idleUntilLifetimeEnds();
}

if (process.argv[1] === self) {
  const role = process.argv[2];
  if (role === "child") runChild();
  else if (role === "grandchild") runGrandchild();
  else if (role === "launcher") runLauncher();
  else if (role === "daemon") runDaemon();
  else process.exit(2);
}
