// A call whose arguments nest far too deep is refused by the bridge with its text, before
// anything recursive touches it, and the program goes on answering.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startDesktop } from "./harness.mjs";

const pageReady = () => document.getElementById("status")?.textContent === "ready";
const TOO_DEEP = "Invalid command message: its arguments nest 256 or more levels deep.";

let desktop;
let app;

before(async () => {
  desktop = await startDesktop();
  app = await desktop.launch({ program: "shell-test-app", ready: pageReady });
});

after(async () => {
  await desktop?.stop();
});

test("deep arguments are refused and the client still answers", async () => {
  const answers = await app.value(async (host) => {
    // Raw texts, with the page key the injected script puts in front of every call.
    const bridge = { postMessage: (text) => window.__corvaneShell.postRaw(text) };
    // The message's own object is the first level: `levels - 1` arrays around nothing.
    const call = (levels) => `{"cmd":"test_echo","args":{"v":${"[".repeat(levels - 2)}${"]".repeat(levels - 2)}}}`;
    const outcome = (text) =>
      bridge.postMessage(text).then(
        (reply) => ({ ok: true, depth: JSON.stringify(JSON.parse(reply)).split("[").length - 1 }),
        (error) => ({ ok: false, error: error.message }),
      );
    return {
      deepest: await outcome(call(255)),
      limit: await outcome(call(256)),
      hundredThousand: await outcome(call(100_000)),
      unclosed: await outcome(`{"cmd":"test_echo","args":${"[".repeat(100_000)}`),
      afterwards: await host.invoke("test_echo", { still: "here" }),
    };
  });
  assert.deepEqual(answers, {
    deepest: { ok: true, depth: 253 },
    limit: { ok: false, error: TOO_DEEP },
    hundredThousand: { ok: false, error: TOO_DEEP },
    unclosed: { ok: false, error: TOO_DEEP },
    afterwards: { still: "here" },
  });
});
