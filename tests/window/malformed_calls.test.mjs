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
const TOO_WIDE = "Invalid command message: it holds more than 1024 keys and elements.";
const TOO_DEEP = "Invalid command message: its arguments nest 256 or more levels deep.";
const line = (text) => `${text}\n`;
const header = (call) => line(JSON.stringify(call));
// Calls with a large text, as the injected script posts them (after the page key a line feed,
// the argument's key, a line feed, the call's JSON text, a line feed, the text), made malformed:
// [what, message, the answer or its start].
const malformedTextCalls = [
  ["no argument key", `${line("")}${header({ cmd: "companion_info" })}text`, INVALID],
  ["no line feed after the key", "message", INVALID],
  ["a key that is no word", `${line("a/b")}${header({ cmd: "companion_info" })}text`, INVALID],
  ["a key of other letters", `${line("clé")}${header({ cmd: "companion_info" })}text`, INVALID],
  ["no line feed after the call", `${line("message")}${JSON.stringify({ cmd: "companion_info" })}`, INVALID],
  ["a call that is no object", `${line("message")}5\ntext`, INVALID],
  ["a command that is no text", `${line("message")}${header({ cmd: 5 })}text`, INVALID],
  ["arguments that are no object", `${line("message")}${header({ cmd: "engine_write", args: ["1"] })}{}`, INVALID],
  ["the key among the arguments too", `${line("message")}${header({ cmd: "engine_write", args: { message: "1" } })}{}`, INVALID],
  ["arguments nesting 256 levels", `${line("message")}{"cmd":"engine_write","args":{"v":${"[".repeat(254)}${"]".repeat(254)}}}\n1`, TOO_DEEP],
  [
    "another argument of the wrong type",
    `${line("message")}${header({ cmd: "engine_write", args: { engineId: null } })}{}`,
    "invalid args `engineId` for command `engine_write`: ",
  ],
  ["a command that does not exist", `${line("message")}${header({ cmd: "engine_Write" })}{}`, "Command engine_Write not found"],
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
    assert.deepEqual(
      refusals,
      malformedMessages.map(() => "Invalid command message."),
    );

    const textRefusals = await app.value(async (host, calls) => {
      const texts = [];
      for (const [, message] of calls) {
        texts.push(
          await window.__corvaneShell.postRaw(`\n${message}`).then(
            () => "answered",
            (error) => error.message,
          ),
        );
      }
      return texts;
    }, malformedTextCalls);
    malformedTextCalls.forEach(([what, , answer], index) => {
      assert.ok(textRefusals[index].startsWith(answer), `${what}: ${textRefusals[index]}`);
      if (!answer.endsWith(": ")) assert.equal(textRefusals[index], answer, what);
    });
    assert.ok(processAlive(app.pid), "the client still runs after the malformed text calls");

    // Whatever else the page can post or send is refused with a text, and nothing faults: the
    // web engine hands the host no bytes but text, and no request goes to the host at all,
    // whatever its body.
    const otherAnswers = await app.value(async () => {
      const call = `${JSON.stringify({ cmd: "engine_write", args: { engineId: "none" } })}\n{}`;
      const bytes = new TextEncoder().encode(call);
      const kinds = {
        blob: new Blob([call]),
        file: new File([call], "call.txt"),
        uint8Array: bytes,
        arrayBuffer: bytes.buffer,
        object: { cmd: "companion_info" },
        array: [call],
      };
      const door = window.webkit.messageHandlers.corvane;
      const answers = {};
      for (const [kind, value] of Object.entries(kinds)) {
        const posted = await door.postMessage(value).then(
          () => "answered",
          (error) => error.message,
        );
        const sent = await fetch("corvane-ipc://localhost/message", { method: "POST", body: value }).then(
          (response) => `answered ${response.status}`,
          (error) => error.name,
        );
        answers[kind] = [posted, sent];
      }
      return answers;
    });
    // Posted: refused as no call. Sent: no door answers there (the load fails).
    assert.deepEqual(otherAnswers, Object.fromEntries(Object.keys(otherAnswers).map((kind) => [kind, [INVALID, "TypeError"]])));
    assert.deepEqual(Object.keys(otherAnswers).sort(), ["array", "arrayBuffer", "blob", "file", "object", "uint8Array"]);
    assert.ok(processAlive(app.pid), "the client still runs after messages and bodies that are no call");

    // Frames of the page reach the door on their own, and are not answered, whatever they post.
    const frameAnswers = await app.value(async () => {
      const call = JSON.stringify({ cmd: "companion_info", args: {} });
      const answers = {};
      for (const [kind, make] of [
        ["about:blank", (frame) => frame],
        ["srcdoc", (frame) => Object.assign(frame, { srcdoc: "<p>frame</p>" })],
      ]) {
        const frame = make(document.createElement("iframe"));
        document.body.append(frame);
        const door = frame.contentWindow.webkit.messageHandlers.corvane;
        const text = (promise) =>
          promise.then(
            (reply) => `answered ${reply}`,
            (error) => error.message,
          );
        answers[kind] = [await text(door.postMessage(call)), await text(door.postMessage(`\nmessage\n${call}\nx`))];
        frame.remove();
      }
      return answers;
    });
    assert.deepEqual(frameAnswers, { "about:blank": [NOT_OUR_PAGE, NOT_OUR_PAGE], srcdoc: [NOT_OUR_PAGE, NOT_OUR_PAGE] });

    // A call far wider than any command needs is refused before it is built, on both doors.
    const wideAnswers = await app.value(async () => {
      const wide = {};
      for (let i = 0; i < 160_000; i++) wide[`k${i}`] = i;
      const answer = (promise) =>
        promise.then(
          () => "answered",
          (error) => error.message,
        );
      return [
        await answer(window.__corvaneShell.invoke("companion_info", wide)),
        await answer(window.__corvaneShell.invoke("engine_write", { ...wide, message: "x".repeat(70_000) })),
      ];
    });
    assert.deepEqual(wideAnswers, [TOO_WIDE, TOO_WIDE]);

    assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: false } });
    assert.deepEqual(
      (await app.nativeWindows()).map((window) => window.title),
      ["Corvane"],
      "no chooser was opened",
    );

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
    assert.deepEqual(
      (await app.nativeWindows()).map((window) => window.title),
      ["Corvane"],
      "only one chooser opened",
    );

    // Quit leaves nothing behind: every process of the client ends on its own.
    const pids = app.pids();
    // The session ends with the client, so the call itself may fail on the driver's side.
    await app.invoke("companion_quit").catch(() => null);
    await until(() => pids.every((pid) => !processAlive(pid)), "every process of the client ended");
  } finally {
    await desktop.stop();
  }
});
