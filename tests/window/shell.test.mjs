// The shell layer alone, on its test program: bridge, channels, events, navigation policy
// and the page's grant of the shell's own commands.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { startDesktop } from "./harness.mjs";

const pageReady = () => document.getElementById("status")?.textContent === "ready";

let desktop;
let app;

before(async () => {
  desktop = await startDesktop();
  app = await desktop.launch({ program: "shell-test-app", ready: pageReady });
});

after(async () => {
  await desktop?.stop();
});

/** Sends `count` messages on a new channel from `threads` worker threads; answers what arrived. */
function burstInOrder(count, threads) {
  return app.value(
    async (host, count, threads) => {
      const seqs = [];
      const senders = new Set();
      let all;
      const received = new Promise((resolve) => (all = resolve));
      const events = host.channel((message) => {
        seqs.push(message.seq);
        senders.add(message.thread);
        if (seqs.length === count) all();
      });
      const answered = await host.invoke("test_burst", { events, count, threads });
      await received;
      const firstOutOfOrder = seqs.findIndex((seq, index) => seq !== index);
      return { answered, received: seqs.length, firstOutOfOrder, senders: senders.size };
    },
    count,
    threads,
  );
}

test("a channel delivers 10,000 messages from several worker threads in send order", async (t) => {
  const result = await burstInOrder(10_000, 4);
  assert.deepEqual(
    { answered: result.answered, received: result.received, firstOutOfOrder: result.firstOutOfOrder },
    { answered: 10_000, received: 10_000, firstOutOfOrder: -1 },
  );
  t.diagnostic(`${result.senders} of 4 threads sent`);
});

test("a page reloaded while a flood of messages is on its way gets every message sent to it afterwards", async () => {
  // What the old page had on its way when it went is dropped or fails with it; none of it may
  // hold up the messages sent to the new page.
  await app.value(async (host) => {
    let arrived;
    const first = new Promise((resolve) => (arrived = resolve));
    host.invoke("test_burst", { events: host.channel(() => arrived()), count: 200_000, threads: 2 }).catch(() => {});
    await first;
  });
  await app.reload();
  const result = await burstInOrder(1_000, 2);
  assert.deepEqual(
    { answered: result.answered, received: result.received, firstOutOfOrder: result.firstOutOfOrder },
    { answered: 1_000, received: 1_000, firstOutOfOrder: -1 },
  );
});

test("messages larger than one delivery script arrive whole and in order among small ones", async () => {
  const sent = await app.value(async (host) => {
    // Multi-byte characters across every piece boundary, and text that needs escaping.
    const payloads = [
      { n: 0 },
      { n: 1, text: "é€😀".repeat(100_000) },
      { n: 2 },
      { n: 3, text: '"\\\n\u2028</script>'.repeat(300_000) },
      // About one script's size, on both sides of it.
      { n: 4, text: "a".repeat(256 * 1024 - 16) },
      { n: 4.5, text: "a".repeat(256 * 1024) },
      { n: 5 },
    ];
    const received = [];
    let done;
    const all = new Promise((resolve) => (done = resolve));
    const events = host.channel((message) => {
      received.push(message);
      if (received.length === payloads.length) done();
    });
    await host.invoke("test_send", { events, payloads });
    await all;
    return received.map((message, index) => JSON.stringify(message) === JSON.stringify(payloads[index]));
  });
  assert.deepEqual(sent, [true, true, true, true, true, true, true]);
});

test("a broadcast event reaches its listener and stops after unlisten", async () => {
  const result = await app.value(async (host) => {
    const first = [];
    const second = [];
    const firstId = await host.listen("shell-test-event", (message) => first.push(message));
    const secondId = await host.listen("shell-test-event", (message) => second.push(message));
    const seen = (list, count) =>
      new Promise((resolve) => {
        const check = () => (list.length >= count ? resolve() : requestAnimationFrame(check));
        check();
      });
    await host.invoke("test_emit", { event: "shell-test-event", payload: { n: 1 } });
    await host.invoke("test_emit", { event: "another-event", payload: { n: 0 } });
    await seen(second, 1);
    await host.invoke("plugin:event|unlisten", { event: "shell-test-event", eventId: firstId });
    await host.invoke("test_emit", { event: "shell-test-event", payload: { n: 2 } });
    // The second listener was registered after the first: once it has the second event, the
    // first would have it too had it still been listening.
    await seen(second, 2);
    return { firstId, secondId, first, second };
  });
  assert.deepEqual(result.first, [{ event: "shell-test-event", id: result.firstId, payload: { n: 1 } }]);
  assert.deepEqual(result.second, [
    { event: "shell-test-event", id: result.secondId, payload: { n: 1 } },
    { event: "shell-test-event", id: result.secondId, payload: { n: 2 } },
  ]);
});

test("a command resolves with its result, a failing one rejects with its text", async () => {
  const args = { text: "ünïcode ✓", nested: { list: [1, null, true] } };
  assert.deepEqual(await app.invoke("test_echo", args), { ok: true, value: args });
  assert.deepEqual(await app.invoke("test_fail", { text: "It broke: because." }), {
    ok: false,
    error: "It broke: because.",
  });
  assert.deepEqual(await app.invoke("no_such_command"), { ok: false, error: "Command no_such_command not found" });
});

test("a command answered from a worker thread resolves", async () => {
  assert.deepEqual(await app.invoke("test_on_worker"), { ok: true, value: true });
});

test("sending on a channel whose page has reloaded fails", async () => {
  const delivered = await app.value(async (host) => {
    let got;
    const arrived = new Promise((resolve) => (got = resolve));
    await host.invoke("test_keep_channel", { events: host.channel(got) });
    const sent = await host.invoke("test_send_kept");
    return { sent, message: await arrived };
  });
  assert.deepEqual(delivered, { sent: true, message: { kept: true } });

  await app.reload();
  assert.deepEqual(await app.invoke("test_send_kept"), {
    ok: false,
    error: "The page that owned this channel has gone.",
  });
});

// Marks the current document, so a test can tell that no other document replaced it.
async function markDocument() {
  const mark = `mark-${Math.random()}`;
  await app.value((host, mark) => {
    window.__documentMark = mark;
  }, mark);
  return mark;
}

async function documentState() {
  // A round trip through the host first: the host decides navigations on the same thread
  // that answers commands, and the driver's URL query waits for any navigation under way.
  await app.invoke("test_echo");
  const url = await app.driver.getCurrentUrl();
  const state = await app.value(() => ({ href: location.href, mark: window.__documentMark ?? null }));
  return { url, ...state, windows: (await app.driver.getAllWindowHandles()).length };
}

test("navigation to another origin is refused: the page stays on the application origin", async () => {
  const start = await app.value(() => location.href);
  assert.equal(start, "corvane://app/index.html");
  const mark = await markDocument();

  await app.value(() => {
    location.href = "https://example.com/";
  });
  assert.deepEqual(await documentState(), { url: start, href: start, mark, windows: 1 });

  // A link that asks for a new window, clicked as a user would.
  await app.value(() => {
    const link = document.createElement("a");
    link.id = "away";
    link.href = "https://example.com/";
    link.target = "_blank";
    link.textContent = "away";
    document.body.append(link);
  });
  await app.driver.findElement({ id: "away" }).click();
  assert.deepEqual(await documentState(), { url: start, href: start, mark, windows: 1 });
  assert.deepEqual(
    (await app.nativeWindows()).map((window) => window.title),
    ["Shell test"],
  );
});

test("the page opens the file chooser, but a save dialog is refused and nothing opens", async () => {
  const folder = fs.mkdtempSync(path.join(desktop.root, "chosen-"));
  await app.value((host) => {
    window.__chooser = host.invoke("plugin:dialog|open", {
      options: { directory: true, title: "Choose the test folder", multiple: false },
    });
  });
  await app.answerFileChooser("Choose the test folder", folder);
  assert.equal(await app.value(() => window.__chooser), folder);

  const refused = await app.invoke("plugin:dialog|save", { options: { title: "Save it" } });
  assert.deepEqual(refused, { ok: false, error: "Command plugin:dialog|save is not allowed for this page." });
  await app.invoke("test_echo");
  assert.deepEqual(
    (await app.nativeWindows()).map((window) => window.title),
    ["Shell test"],
  );
});
