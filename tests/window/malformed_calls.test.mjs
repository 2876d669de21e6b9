// Calls from the page with arguments of the wrong shape, through the real bridge of the real
// program: each one is answered with a text, and the client goes on answering afterwards.
import assert from "node:assert/strict";
import { test } from "node:test";
import { processAlive, startDesktop, until } from "./harness.mjs";

const channel = { __corvaneChannel: 1 };

// [command, arguments, the argument key named in the answer (null: a text of its own)]
const malformedCalls = [
  ["plugin:dialog|open", { options: { directory: "yes" } }, "options"],
  ["plugin:dialog|open", { options: { directory: 1, title: "Choose" } }, "options"],
  ["plugin:dialog|open", { options: "folder" }, "options"],
  ["plugin:dialog|open", { options: { directory: true, title: 5 } }, "options"],
  ["plugin:dialog|open", { options: { defaultPath: ["/tmp"] } }, "options"],
  ["plugin:dialog|open", { options: { multiple: "no" } }, "options"],
  // The chooser's arguments and options of every wrong shape, before any chooser opens.
  ["plugin:dialog|open", null, "options"],
  ["plugin:dialog|open", 5, "options"],
  ["plugin:dialog|open", "s", "options"],
  ["plugin:dialog|open", [], "options"],
  ["plugin:dialog|open", true, "options"],
  ["plugin:dialog|open", { options: { directory: true, filters: [] } }, "options"],
  ["plugin:dialog|open", { options: { Directory: true } }, "options"],
  ["plugin:event|listen", { event: 5, handler: 1 }, null],
  ["plugin:event|listen", { event: "no-such-event", handler: 1 }, null],
  ["plugin:event|unlisten", { event: "no-such-event", eventId: 1 }, null],
  ["plugin:event|unlisten", { eventId: 1 }, null],
  ["plugin:event|listen", { event: "companion-view", handler: "first" }, null],
  ["plugin:event|listen", ["companion-view", 1], null],
  ["plugin:event|unlisten", { event: "companion-view", eventId: "1" }, null],
  ["plugin:window|set_size", { width: 10, height: 10 }, null],
  ["engine_start", { cwd: 5, events: channel }, "cwd"],
  ["engine_start", { executable: 7, cwd: "/tmp", events: channel }, "executable"],
  ["engine_start", { cwd: "/tmp", events: "nope" }, "events"],
  ["engine_start", { cwd: "/tmp", events: { __corvaneChannel: -1 } }, "events"],
  ["engine_write", { engineId: null, message: "{}" }, "engineId"],
  ["engine_write", { engineId: "1", message: { jsonrpc: "2.0" } }, "message"],
  ["engine_stop", { engineId: 1 }, "engineId"],
  ["engine_discover", { cwd: 5 }, "cwd"],
  ["release_status", { executable: "corvane", cwd: "/tmp", force: "yes" }, "force"],
  ["release_update", { executable: 5, cwd: "/tmp" }, "executable"],
  ["dashboard_open", { executable: "corvane", cwd: "/tmp", session: 5 }, "session"],
  ["open_external", { url: 5 }, "url"],
  ["open_external", { url: ["https://example.org"] }, "url"],
  ["preferences_save", { preferences: "dark" }, "preferences"],
  ["preferences_save", { preferences: { cwd: 5 } }, "preferences"],
  ["preferences_save", { preferences: { closeToTray: "no" } }, "preferences"],
  ["preferences_save", { preferences: [] }, "preferences"],
  ["companion_view", { view: 5 }, "view"],
  ["companion_view", { view: "Quick" }, "view"],
  ["companion_view", { view: { quick: 1 } }, "view"],
  ["companion_view", { view: {} }, "view"],
  ["companion_view", "quick", "view"],
];

// Messages that are no command call at all, posted to the bridge as they are.
const malformedMessages = [5, "{", JSON.stringify({ cmd: 5 }), JSON.stringify([{ cmd: "companion_info" }])];

const INVALID = "Invalid command message.";
const NOT_OUR_PAGE = "Commands are only answered for the Corvane page.";
const NOT_BYTES = "Invalid command message: its body could not be read: only text and byte bodies are taken.";
const TOO_WIDE = "Invalid command message: it holds more than 1024 keys and elements.";
const NOT_UTF8 = "Invalid command message: its text argument is not UTF-8.";
const TOO_DEEP = "Invalid command message: its arguments nest 256 or more levels deep.";
const header = (call) => `${JSON.stringify(call)}\n`;
// Calls with a large text, as the injected script posts them to the IPC endpoint (the call's
// JSON text, a line feed, the text; the argument's key in the address), made malformed:
// [what, method, key, body (text, or [text, bytes after it]), the answer or its start].
const malformedTextCalls = [
  ["a GET", "GET", "message", null, INVALID],
  ["no argument key", "POST", "", `${header({ cmd: "companion_info" })}text`, INVALID],
  ["a key that is no word", "POST", "a%2Fb", `${header({ cmd: "companion_info" })}text`, INVALID],
  ["no line feed after the call", "POST", "message", JSON.stringify({ cmd: "companion_info" }), INVALID],
  ["a call that is no object", "POST", "message", "5\ntext", INVALID],
  ["a command that is no text", "POST", "message", `${header({ cmd: 5 })}text`, INVALID],
  ["arguments that are no object", "POST", "message", `${header({ cmd: "engine_write", args: ["1"] })}{}`, INVALID],
  ["the key among the arguments too", "POST", "message", `${header({ cmd: "engine_write", args: { message: "1" } })}{}`, INVALID],
  ["bytes that are not UTF-8", "POST", "message", [header({ cmd: "engine_write", args: { engineId: "1" } }), [0x22, 0xff, 0x22]], NOT_UTF8],
  ["an encoded lone surrogate", "POST", "message", [header({ cmd: "engine_write", args: { engineId: "1" } }), [0x22, 0xed, 0xa0, 0x80, 0x22]], NOT_UTF8],
  ["arguments nesting 256 levels", "POST", "message", `{"cmd":"engine_write","args":{"v":${"[".repeat(254)}${"]".repeat(254)}}}\n1`, TOO_DEEP],
  ["another argument of the wrong type", "POST", "message", `${header({ cmd: "engine_write", args: { engineId: null } })}{}`, "invalid args `engineId` for command `engine_write`: "],
  ["a command that does not exist", "POST", "message", `${header({ cmd: "engine_Write" })}{}`, "Command engine_Write not found"],
];

test("every malformed call is answered with a text and the client keeps answering", async () => {
  const desktop = await startDesktop();
  try {
    const app = await desktop.launch();
    for (const [cmd, args, key] of malformedCalls) {
      const answer = await app.invoke(cmd, args);
      const what = `${cmd} ${JSON.stringify(args)}`;
      assert.equal(answer.ok, false, `${what} is refused`);
      assert.equal(typeof answer.error, "string", what);
      if (key) assert.ok(answer.error.startsWith(`invalid args \`${key}\` for command \`${cmd}\`: `), `${what}: ${answer.error}`);
      else assert.ok(answer.error.length > 0, what);
      assert.ok(processAlive(app.pid), `the client still runs after ${what}`);
    }
    assert.equal(
      (await app.invoke("plugin:dialog|open", { options: { directory: "yes" } })).error,
      'invalid args `options` for command `plugin:dialog|open`: directory: invalid type: string `"yes"`, expected a boolean',
    );

    const refusals = await app.value(async (host, messages) => {
      const texts = [];
      for (const message of messages) {
        try {
          await window.__corvaneShell.postRaw(message);
          texts.push("answered");
        } catch (error) {
          texts.push(error.message);
        }
      }
      return texts;
    }, malformedMessages);
    assert.deepEqual(refusals, malformedMessages.map(() => "Invalid command message."));

    const textRefusals = await app.value(async (host, calls) => {
      const texts = [];
      for (const [, method, key, body] of calls) {
        const bytes = Array.isArray(body) ? new Uint8Array([...new TextEncoder().encode(body[0]), ...body[1]]) : body;
        const answer = await window.__corvaneShell.postRawBody(key, method, bytes ?? undefined);
        texts.push(answer.ok ? "answered" : answer.text);
      }
      return texts;
    }, malformedTextCalls);
    malformedTextCalls.forEach(([what, , , , answer], index) => {
      assert.ok(textRefusals[index].startsWith(answer), `${what}: ${textRefusals[index]}`);
      if (!answer.endsWith(": ")) assert.equal(textRefusals[index], answer, what);
    });
    assert.ok(processAlive(app.pid), "the client still runs after the malformed texts");

    // Bodies that are no text: each kind the page can post is read as bytes or refused.
    const bodyAnswers = await app.value(async () => {
      const call = `${JSON.stringify({ cmd: "engine_write", args: { engineId: "none" } })}\n{}`;
      const withFile = new FormData();
      withFile.append("message", new File([call], "call.txt"));
      const withText = new FormData();
      withText.append("message", call);
      const bodies = {
        blob: new Blob([call]),
        typedBlob: new Blob([call], { type: "text/plain;charset=UTF-8" }),
        file: new File([call], "call.txt"),
        formDataWithFile: withFile,
        formDataWithText: withText,
        arrayBuffer: new TextEncoder().encode(call).buffer,
        searchParams: new URLSearchParams({ message: call }),
      };
      const answers = {};
      for (const [kind, body] of Object.entries(bodies)) {
        const response = await fetch("corvane-ipc://localhost/message", { method: "POST", body });
        answers[kind] = await response.text();
      }
      return answers;
    });
    assert.deepEqual(bodyAnswers, {
      blob: NOT_BYTES,
      typedBlob: NOT_BYTES,
      file: NOT_BYTES,
      formDataWithFile: NOT_BYTES,
      formDataWithText: NOT_OUR_PAGE,
      // Read as the bytes they are, and then not answered: the page's own script did not send them.
      arrayBuffer: NOT_OUR_PAGE,
      searchParams: NOT_OUR_PAGE,
    });
    assert.ok(processAlive(app.pid), "the client still runs after bodies that are no text");

    // Frames of the page reach both doors on their own, and are not answered on either.
    const frameAnswers = await app.value(async () => {
      const call = JSON.stringify({ cmd: "companion_info", args: {} });
      const answers = {};
      for (const [kind, make] of [
        ["about:blank", (frame) => frame],
        ["srcdoc", (frame) => Object.assign(frame, { srcdoc: "<p>frame</p>" })],
      ]) {
        const frame = make(document.createElement("iframe"));
        document.body.append(frame);
        const inside = frame.contentWindow;
        const text = (promise) => promise.then((reply) => `answered ${reply}`, (error) => error.message);
        answers[kind] = [
          await text(inside.webkit.messageHandlers.corvane.postMessage(call)),
          await inside.fetch("corvane-ipc://localhost/message", { method: "POST", body: `${call}\nx` })
            .then(async (response) => (response.ok ? "answered " : "") + (await response.text()), (error) => error.message),
        ];
        frame.remove();
      }
      return answers;
    });
    assert.deepEqual(frameAnswers, { "about:blank": [NOT_OUR_PAGE, NOT_OUR_PAGE], srcdoc: [NOT_OUR_PAGE, NOT_OUR_PAGE] });

    // A call far wider than any command needs is refused before it is built, on both doors.
    const wideAnswers = await app.value(async () => {
      const wide = {};
      for (let i = 0; i < 160_000; i++) wide[`k${i}`] = i;
      const answer = (promise) => promise.then(() => "answered", (error) => error.message);
      return [
        await answer(window.__corvaneShell.invoke("companion_info", wide)),
        await answer(window.__corvaneShell.invoke("engine_write", { ...wide, message: "x".repeat(70_000) })),
      ];
    });
    assert.deepEqual(wideAnswers, [TOO_WIDE, TOO_WIDE]);

    assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: false } });
    assert.deepEqual((await app.nativeWindows()).map((window) => window.title), ["Corvane"], "no chooser was opened");

    // One chooser at a time: calls while it is open are refused, and it opens again after.
    const second = await app.value(async () => {
      window.__firstChooser = window.__corvaneShell.invoke("plugin:dialog|open", { options: { title: "Only chooser" } });
      const others = await Promise.all(
        [1, 2, 3].map(() =>
          window.__corvaneShell.invoke("plugin:dialog|open", { options: { title: "Another chooser" } }).then(
            () => "answered",
            (error) => error.message,
          ),
        ),
      );
      return others;
    });
    assert.deepEqual(second, ["A file chooser is already open.", "A file chooser is already open.", "A file chooser is already open."]);
    await app.answerFileChooser("Only chooser", null);
    assert.equal(await app.value(() => window.__firstChooser), null);
    assert.deepEqual((await app.nativeWindows()).map((window) => window.title), ["Corvane"], "only one chooser opened");

    // Quit leaves nothing behind: every process of the client ends on its own.
    const pids = app.pids();
    // The session ends with the client, so the call itself may fail on the driver's side.
    await app.invoke("companion_quit").catch(() => null);
    await until(() => pids.every((pid) => !processAlive(pid)), "every process of the client ended");
  } finally {
    await desktop.stop();
  }
});
