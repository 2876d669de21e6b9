// Calls with a large text argument, through the page's own road (the injected script posts the
// text beside the call): the host gets every character as sent, refuses what the JSON road
// refuses, answers failures with their text, and a large engine_write reaches the engine whole.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const fakeEngine = path.join(repoRoot, "tests/fake-engine/corvane");
const pageReady = () => document.getElementById("status")?.textContent === "ready";
const KIB = 1024;

test("large texts reach the host as sent, and what the JSON road refuses stays refused", async () => {
  const desktop = await startDesktop();
  try {
    const app = await desktop.launch({ program: "shell-test-app", ready: pageReady });
    // [what, a pattern, how often it is repeated]: below and at the length (in UTF-16 units)
    // from which the text travels beside the call, and large ones of every UTF-8 width.
    const texts = [
      ["just below the threshold", "a", 64 * KIB - 1],
      ["at the threshold", "é", 64 * KIB],
      ["one to four bytes a character", "aé€😀", 64 * KIB],
      ["line feeds, quotes, backslashes, NUL and JSON of its own", '\n"\\\u0000{"k":[1]}\r\t', 64 * KIB],
    ];
    const echoed = await app.value(async (host, texts) => {
      const results = [];
      for (const [what, pattern, count] of texts) {
        const text = pattern.repeat(count);
        // A second large text, a little shorter, goes as JSON text beside the first.
        const args = { text, other: pattern.repeat(count - 1), n: 1, list: [null, true] };
        const answer = await host.invoke("test_echo", args);
        // Key order aside, the same object.
        const same = (a, b) =>
          Object.keys(a).length === Object.keys(b).length && Object.keys(a).every((key) => JSON.stringify(a[key]) === JSON.stringify(b[key]));
        results.push([what, same(answer, args)]);
      }
      return results;
    }, texts);
    assert.deepEqual(
      echoed,
      texts.map(([what]) => [what, true]),
    );

    const answers = await app.value(async (host) => {
      const outcome = (promise) =>
        promise.then(
          (value) => ({ ok: true, value }),
          (error) => ({ ok: false, error: error.message }),
        );
      const large = "é".repeat(200 * 1024);
      return {
        // A lone surrogate cannot be written as UTF-8: the call keeps the JSON road and its answer.
        loneSurrogateSmall: await outcome(host.invoke("test_echo", { text: "a\ud800b" })),
        loneSurrogateLarge: await outcome(host.invoke("test_echo", { text: `${large}\ud800` })),
        failure: await outcome(host.invoke("test_fail", { text: `It broke: ${large}` })),
        missing: await outcome(host.invoke("no_such_command", { text: large })),
        afterwards: await outcome(host.invoke("test_echo", { still: "here" })),
      };
    });
    assert.deepEqual(answers.loneSurrogateSmall, { ok: false, error: "Invalid command message." });
    assert.deepEqual(answers.loneSurrogateLarge, { ok: false, error: "Invalid command message." });
    assert.deepEqual(answers.failure, { ok: false, error: `It broke: ${"é".repeat(200 * KIB)}` });
    assert.deepEqual(answers.missing, { ok: false, error: "Command no_such_command not found" });
    assert.deepEqual(answers.afterwards, { ok: true, value: { still: "here" } });
  } finally {
    await desktop.stop();
  }
});

test("a 16 MiB engine_write from the page reaches the engine whole, and the client quits cleanly", async () => {
  const desktop = await startDesktop();
  try {
    const profile = desktop.createProfile();
    const log = path.join(profile.home, "engine.log");
    const app = await desktop.launch({ profile, env: { FAKE_ENGINE_LOG: log } });
    const written = await app.value(
      async (host, executable, cwd) => {
        const { engineId } = await host.invoke("engine_start", { executable, cwd, events: host.channel(() => {}) });
        const line = (params) => JSON.stringify({ jsonrpc: "2.0", method: "_corvane/note", params });
        // Exactly 16 MiB of UTF-8: the largest message; a byte more is refused.
        const base = line({ text: "" }).length;
        const fill = "€".repeat(Math.floor((16 * 1024 * 1024 - base) / 3));
        const pad = "a".repeat(16 * 1024 * 1024 - base - fill.length * 3);
        const message = line({ text: fill + pad });
        const outcome = (promise) =>
          promise.then(
            (value) => ({ ok: true, value }),
            (error) => ({ ok: false, error: error.message }),
          );
        return {
          largest: await outcome(host.invoke("engine_write", { engineId, message })),
          oneMore: await outcome(host.invoke("engine_write", { engineId, message: line({ text: `${fill}${pad}a` }) })),
          notJson: await outcome(host.invoke("engine_write", { engineId, message: `${message.slice(0, -1)}` })),
          paramsLength: JSON.stringify({ text: fill + pad }).length,
        };
      },
      fakeEngine,
      profile.home,
    );
    assert.deepEqual(
      { largest: written.largest, oneMore: written.oneMore, notJson: written.notJson },
      {
        largest: { ok: true, value: null },
        oneMore: { ok: false, error: "Invalid ACP message." },
        notJson: { ok: false, error: "Invalid ACP JSON." },
      },
    );
    const received = () =>
      fs.existsSync(log) &&
      fs
        .readFileSync(log, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((entry) => JSON.parse(entry))
        .find((entry) => entry.event === "message" && entry.method === "_corvane/note");
    const note = await until(received, "the engine received the note");
    assert.equal(note.paramsBytes, written.paramsLength);

    // Quit leaves nothing behind: every process of the client ends on its own.
    const pids = app.pids();
    await app.invoke("companion_quit").catch(() => null);
    await until(() => pids.every((pid) => !processAlive(pid)), "every process of the client ended");
  } finally {
    await desktop.stop();
  }
});

const TOO_LARGE = "Invalid command message: it is larger than 17 MiB.";

test("a call over 17 MiB is refused before it is read, and leaves the host's memory as it was", async () => {
  const desktop = await startDesktop();
  try {
    const app = await desktop.launch({ program: "shell-test-app", ready: pageReady });
    const resident = () => Number(/VmRSS:\s+(\d+) kB/.exec(fs.readFileSync(`/proc/${app.pid}/status`, "utf8"))[1]) * KIB;
    const before = resident();
    const answers = await app.value(async (host) => {
      const outcome = (promise) =>
        promise.then(
          () => "answered",
          (error) => error.message,
        );
      const huge = "a".repeat(200 * 1024 * 1024);
      const over = "a".repeat(17 * 1024 * 1024);
      const overInBytes = "é".repeat(17 * 1024 * 512);
      return {
        // Straight to the door, as the page's own script would never post them: refused unread.
        posted: await outcome(window.__corvaneShell.postRaw(`{"cmd":"test_echo","args":{"text":"${huge}"}}`)),
        postedBeside: await outcome(window.__corvaneShell.postRaw(`\nmessage\n{"cmd":"test_echo"}\n${over}`)),
        // The page's own road does not post them at all.
        beside: await outcome(host.invoke("test_echo", { text: over })),
        nested: await outcome(host.invoke("test_echo", { list: [over] })),
        overInBytes: await outcome(host.invoke("test_echo", { text: overInBytes })),
      };
    });
    assert.deepEqual(answers, { posted: TOO_LARGE, postedBeside: TOO_LARGE, beside: TOO_LARGE, nested: TOO_LARGE, overInBytes: TOO_LARGE });
    // What the web engine copied to hand the messages over goes back too.
    await until(() => resident() < before + 128 * KIB * KIB, `the host's memory back near ${before >> 20} MiB (now ${resident() >> 20} MiB)`);
  } finally {
    await desktop.stop();
  }
});
