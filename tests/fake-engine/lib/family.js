// A child and a grandchild of the engine, for tests that check that ending the
// engine ends everything it started. The child stays in the engine's process
// group; the grandchild runs in a session of its own (setsid), so only a
// descendant scan finds it. Both just sleep until they are killed, or until the
// lifetime bound passes.
//
// Run as a script, this file is the child ("child") or the grandchild ("grandchild").

import { spawn } from "node:child_process";
import { renameSync, writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { idleUntilLifetimeEnds, options } from "./options.js";

const self = fileURLToPath(import.meta.url);

function ignoreTermination() {
  for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => {});
}

function writePidFile(pids) {
  if (!options.pidFile) {
    process.stderr.write(`fake engine: family ${JSON.stringify(pids)} (FAKE_ENGINE_PID_FILE is not set)\n`);
    return;
  }
  const temporary = `${options.pidFile}.${process.pid}.tmp`;
  writeFileSync(temporary, JSON.stringify(pids) + "\n");
  renameSync(temporary, options.pidFile);
}

/**
 * Starts the child, which starts the grandchild, and writes
 * {"engine", "child", "grandchild"} to FAKE_ENGINE_PID_FILE once both run.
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
      writePidFile(pids);
      child.disconnect();
      child.unref();
      resolve(pids);
    });
  });
}

function runChild() {
  if (options.has("family-stubborn")) ignoreTermination();
  const output = process.env.FAKE_ENGINE_FAMILY_OUTPUT === "inherit" ? "inherit" : "ignore";
  const grandchild = spawn(process.execPath, [self, "grandchild"], {
    stdio: ["ignore", output, output],
    detached: true,
  });
  grandchild.unref();
  process.send({ grandchild: grandchild.pid });
  // The channel closes when the engine has the pids; the child keeps sleeping.
  process.on("disconnect", () => {});
  idleUntilLifetimeEnds();
}

function runGrandchild() {
  if (options.has("family-stubborn")) ignoreTermination();
  idleUntilLifetimeEnds();
}

if (process.argv[1] === self) {
  const role = process.argv[2];
  if (role === "child") runChild();
  else if (role === "grandchild") runGrandchild();
  else process.exit(2);
}
