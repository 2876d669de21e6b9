// Ten thousand concurrent calls of every kind from the page at the real client: every call is
// answered with its own outcome, the client answers afterwards as before, and it leaves
// nothing running.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { processAlive, quitAndStop, startDesktop } from "./harness.mjs";

const PER_KIND = 10_000;

test("a flood of concurrent calls of every kind is answered, and the client goes on", async () => {
  const desktop = await startDesktop();
  let app;
  try {
    const profile = desktop.createProfile();
    // An engine that answers its version at once: each discovery starts a real probe.
    const workspace = path.join(profile.home, "project");
    const engine = path.join(workspace, ".venv", "bin", "corvane");
    fs.mkdirSync(path.dirname(engine), { recursive: true });
    fs.writeFileSync(engine, "#!/bin/sh\necho 'Corvane Agent v1.0.0'\n", { mode: 0o755 });
    const missing = path.join(workspace, "missing", "corvane");
    app = await desktop.launch({ profile, env: { PATH: "/usr/bin:/bin" } });

    // [command, arguments, what every answer must be: "ok" or the start of its text]
    const kinds = [
      ["engine_discover", { cwd: workspace }, "ok"],
      ["release_status", { executable: missing, cwd: workspace, force: false }, "No such file or directory"],
      ["release_update", { executable: missing, cwd: workspace }, "No such file or directory"],
      ["dashboard_open", { executable: missing, cwd: workspace }, "Cannot locate engine: "],
      ["engine_write", { engineId: "none", message: "{}" }, "This engine connection has closed."],
      ["engine_stop", { engineId: "none" }, "ok"],
      ["preferences_load", {}, "ok"],
      ["companion_info", {}, "ok"],
    ];
    await app.value(
      (host, kinds, perKind) => {
        const flood = { total: kinds.length * perKind, answered: 0, unexpected: [] };
        window.__flood = flood;
        for (let i = 0; i < perKind; i++) {
          for (const [command, args, expected] of kinds) {
            const check = (outcome) => {
              flood.answered++;
              if (!outcome.startsWith(expected) && flood.unexpected.length < 20) flood.unexpected.push(`${command}: ${outcome}`);
            };
            host.invoke(command, args).then(
              (value) => check(command === "engine_discover" && value.engines.length !== 1 ? JSON.stringify(value) : "ok"),
              (error) => check(String(error?.message ?? error)),
            );
          }
        }
      },
      kinds,
      PER_KIND,
    );
    const flood = await app.waitFor(() => window.__flood.answered === window.__flood.total && window.__flood, {
      what: "every call of the flood answered",
      limitMs: 15 * 60_000,
    });
    assert.deepEqual(flood.unexpected, []);

    assert.ok(processAlive(app.pid), "the client still runs");
    const after = await app.invoke("engine_discover", { cwd: workspace });
    assert.equal(after.ok, true, after.error);
    assert.deepEqual(
      after.value.engines.map((found) => found.executable),
      [engine],
    );
  } finally {
    await quitAndStop(desktop, app);
  }
});
