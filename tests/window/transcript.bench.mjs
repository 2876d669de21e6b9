// Transcript costs in the real window (the client's web view under a virtual display, with the
// fake engine), one line per figure:
//   transcript_open_500 / _5000 / _20000: opening a listed conversation of that many messages, from the
//     click to the first frame that shows its last message, against rendering the same
//     transcript once from a ready store (the ratio); "delivered" is the part until the store
//     held the whole transcript (the engine's replay through the relay and the ACP library),
//     and "engine" the fake engine's own time from receiving the load to answering it, from
//     its log: the floor of the open; "shown_after_delivery" is the rest, from the store's
//     change to the frame that shows the end (the first render of the opened conversation);
//     "ratio_to_engine_and_render" sets the open against the engine's own replay plus one render;
//   stream_2MiB_reply (and _unbroken): a 2 MiB reply streamed in 64 KiB chunks, from the send
//     to the first frame after the turn ended, and the longest main-thread task meanwhile;
//   transcript_scroll_top_5000: from the end of the opened 5,000-message conversation to its
//     first message, scrolling up one view height per frame, and the longest task meanwhile;
//   transcript_scroll_keys_5000 / _20000 and transcript_scroll_wheel_5000 / _20000: the longest
//     task while the reader goes 40 views up and down again, by Page Up / Page Down keys and by
//     the wheel, as real input from the driver;
//   conversation_list_10000 / _50000: that many conversations brought in with "Load more" (pages of 100):
//     the web process's growth in resident memory against the empty chat, the longest task,
//     and the slowest of a few keys typed into the search: from the key to the next frame, and
//     the search's own script (the filter and the list's render) within it;
//   stream_5000_chunks: 5,000 small chunks fed to the session core as the relay delivers them
//     (ten per task), against rendering the final reply once; its delivery is the session
//     core's own time for those updates, and without_delivery the rest (the transcript's
//     rendering and the frames) against the same render. The streamed result must equal the
//     reply rendered once;
//   chat_200_turns web_memory: 200 turns of 50 KB Markdown replies, then New chat: the web
//     process's growth in resident memory against the connected empty chat, once the empty new
//     chat has settled (what the long chat left behind); "before_new_chat" at its end;
//     chat_5x40_turns web_memory: the same 200 turns as five chats of 40, each ended by New chat,
//     in a fresh window: what the amount of use leaves, set against what one chat's length does;
//   markdown_hostile: each reply of a corpus of pathological Markdown (hostile-markdown.mjs)
//     shown alone, from a cold cache until its conversion (or plain-text fallback) is on
//     screen; longest_task is the longest main-thread task over the whole corpus.
//
// Every render_once starts from a cold conversion cache, so it converts and sanitises afresh.
//
// The web view has no Long Tasks API, so the longest task is measured by a probe: a chain of
// zero-delay timers that records the longest gap between two of its callbacks. No callback can
// run while a task holds the main thread, so the longest gap bounds the longest task from above
// (by at most the timer clamp of 4 ms).
//
// The page is sent the event "corvane-bench", which hands the page functions the stores.
import fs from "node:fs";
import path from "node:path";
import { By, Key } from "selenium-webdriver";
import { launchBench } from "./bench-tools.mjs";
import { fakeEngineWorkspace, startDesktop } from "./harness.mjs";
import { HOSTILE_MARKDOWN } from "./hostile-markdown.mjs";

const LIMIT_MS = 1_200_000;

// Page functions: they run in the page and can use only their arguments and the page's globals.
// Installed after the shared frame tools (bench-tools.mjs), which they build on.
function installTools() {
  const { frame } = window.__benchTools;
  Object.assign(window.__benchTools, {
    idle: () =>
      document.querySelector("button.send") !== null &&
      document.querySelector(".working") === null &&
      !document.querySelector(".composer-hint").textContent.startsWith("Applying settings…") &&
      document.querySelector(".chat-header .connection")?.textContent === "Connected",
    /**
     * Nothing waits for its Markdown: every shown message has its own text's conversion or its
     * fallback on screen (a view still showing none, or an earlier text's, is busy).
     */
    converted: () => window.__corvaneBench.conversionsIdle() && document.querySelector(".markdown[aria-busy='true']") === null,
    /** Renders the current transcript again from the ready store, cleared, with a cold conversion cache, then set at once. */
    async renderOnce(lastText) {
      const { appStore, patchState, resetConversions } = window.__corvaneBench;
      const { messages } = appStore.get();
      patchState({ messages: [] });
      await frame();
      await frame();
      resetConversions();
      const start = performance.now();
      patchState({ messages });
      const end = await window.__benchTools.untilFrame(() => lastText() && window.__benchTools.converted());
      return end - start;
    },
  });
}

async function openConversation(app, count) {
  return app.value(async (_host, count) => {
    const tools = window.__benchTools;
    const item = [...document.querySelectorAll(".history-item")].find((button) =>
      button.textContent.startsWith(`Long conversation (${count} messages)`),
    );
    const last = `Answer ${count - 1}`;
    const lastShown = () => [...document.querySelectorAll(".message.assistant h2")].at(-1)?.textContent === last && tools.idle();
    // The delivery side alone: until the store last changed the transcript.
    let delivered = 0;
    let messages = window.__corvaneBench.appStore.get().messages;
    const stop = window.__corvaneBench.appStore.listen((state) => {
      if (state.messages !== messages) delivered = performance.now();
      messages = state.messages;
    });
    const probe = tools.probe();
    const start = performance.now();
    item.click();
    const end = await tools.untilFrame(() => lastShown() && tools.converted());
    const longest = probe.stop();
    stop();
    const once = await tools.renderOnce(() => [...document.querySelectorAll(".message.assistant h2")].at(-1)?.textContent === last);
    return { open: end - start, delivered: delivered - start, once, longest, messages: window.__corvaneBench.appStore.get().messages.length };
  }, count);
}

async function streamHugeReply(app, shape) {
  return app.value(async (_host, shape) => {
    const tools = window.__benchTools;
    const { patchState } = window.__corvaneBench;
    const box = document.querySelector(".composer textarea");
    // The composer is a controlled field: set its value the way typing does.
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, `A ${shape} reply @fake:huge-reply`);
    box.dispatchEvent(new Event("input", { bubbles: true }));
    await tools.frame();
    const probe = tools.probe();
    const start = performance.now();
    document.querySelector("button.send").click();
    await tools.untilFrame(() => document.querySelector(".working") !== null);
    const end = await tools.untilFrame(
      () => tools.idle() && [...document.querySelectorAll(".message.assistant")].at(-1)?.querySelector(".plain-text") != null,
    );
    const longest = probe.stop();
    const text = window.__corvaneBench.appStore.get().messages.at(-1).text;
    patchState({});
    return { stream: end - start, longest, characters: text.length };
  }, shape);
}

async function streamManyChunks(app, count) {
  return app.value(async (_host, count) => {
    const tools = window.__benchTools;
    const { appStore, patchState, applySessionUpdate } = window.__corvaneBench;
    const words = "subnet stake validator miner emission weights metagraph hotkey coldkey registration".split(" ");
    const pieces = [];
    for (let n = 0; pieces.length < count; n++) {
      if (n % 60 === 0) pieces.push(`\n\n## Part ${n}\n\n`);
      pieces.push(n % 60 === 50 ? "\n\n```python\nx = 1\n```\n\n" : `${words[n % words.length]} `);
    }
    const { sessionId, messages } = appStore.get();
    patchState({ messages: [...messages, { id: "bench-prompt", role: "user", text: "Explain subnets" }] });
    await tools.frame();
    const chunk = (text) => applySessionUpdate(sessionId, { sessionUpdate: "agent_message_chunk", content: { type: "text", text } });
    const expected = pieces.join("");
    // The frame after the one whose render had the whole text in the store.
    let complete = false;
    const shown = () => {
      const done = complete;
      complete = appStore.get().messages.at(-1)?.text === expected;
      return done;
    };
    const probe = tools.probe();
    // The session core's own time for the updates, apart from the transcript's rendering.
    let delivery = 0;
    const start = performance.now();
    // Ten chunks per task, as the host's batched channel delivers them.
    await new Promise((resolve) => {
      let next = 0;
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        const taskStart = performance.now();
        for (const end = Math.min(pieces.length, next + 10); next < end; next++) chunk(pieces[next]);
        delivery += performance.now() - taskStart;
        if (next < pieces.length) channel.port2.postMessage(0);
        else resolve();
      };
      channel.port2.postMessage(0);
    });
    const end = await tools.untilFrame(() => shown() && tools.converted());
    const longest = probe.stop();
    const streamedHtml = [...document.querySelectorAll(".message.assistant .markdown")].at(-1).innerHTML;
    complete = false;
    const once = await tools.renderOnce(shown);
    const onceHtml = [...document.querySelectorAll(".message.assistant .markdown")].at(-1).innerHTML;
    return { stream: end - start, delivery, once, longest, same: streamedHtml === onceHtml, characters: expected.length };
  }, count);
}

/** One hostile reply alone, from a cold cache: the longest main-thread task until it is shown. */
async function hostileReply(app, text) {
  return app.value(async (_host, text) => {
    const tools = window.__benchTools;
    const { appStore, patchState, resetConversions } = window.__corvaneBench;
    const { sessionId } = appStore.get();
    patchState({ messages: [] });
    await tools.frame();
    await tools.frame();
    resetConversions();
    const probe = tools.probe();
    const start = performance.now();
    // A conversation of its own, so the transcript starts from its end.
    patchState({ sessionId: `hostile-${start}`, messages: [{ id: `hostile-${start}`, role: "assistant", text, status: "complete" }] });
    const end = await tools.untilFrame(() => document.querySelector(".message.assistant") !== null && tools.converted());
    await tools.frame();
    const longest = probe.stop();
    const plain = document.querySelector(".message.assistant .plain-text") !== null;
    patchState({ sessionId, messages: [] });
    await tools.frame();
    return { shown: end - start, longest, plain };
  }, text);
}

async function hostileReplies(app, figures) {
  let longest = 0;
  for (const [name, text] of HOSTILE_MARKDOWN) {
    const reply = await hostileReply(app, text);
    longest = Math.max(longest, reply.longest);
    figures.push(`markdown_hostile ${name}: ${ms(reply.shown)} longest_task ${ms(reply.longest)} (${reply.plain ? "plain text" : "formatted"})`);
  }
  figures.push(`markdown_hostile longest_task: ${ms(longest)}`);
}

async function scrollToTop(app) {
  return app.value(async () => {
    const tools = window.__benchTools;
    const transcript = document.querySelector(".transcript");
    const first = () => transcript.scrollTop === 0 && document.querySelector(".message-column > [data-index='0']") !== null;
    const probe = tools.probe();
    const start = performance.now();
    let steps = 0;
    while (!first()) {
      transcript.scrollTop = Math.max(0, transcript.scrollTop - transcript.clientHeight);
      steps++;
      await tools.frame();
    }
    const end = performance.now();
    return { time: end - start, longest: probe.stop(), steps, rendered: document.querySelectorAll(".message-column > [data-index]").length };
  });
}

/**
 * The longest main-thread task while the reader moves through the open transcript with real
 * input: a view up and down with Page Up / Page Down, and the same with the wheel. A wheel the
 * driver cannot send is reported as such.
 */
async function scrollByReader(app, steps) {
  await app.value(() => {
    const transcript = document.querySelector(".transcript");
    transcript.scrollTop = transcript.scrollHeight;
    transcript.focus();
  });
  const during = async (move) => {
    await app.value(() => {
      window.__readerProbe = window.__benchTools.probe();
    });
    await move();
    await app.value(() => window.__benchTools.frame());
    return app.value(() => window.__readerProbe.stop());
  };
  const keys = await during(async () => {
    for (let step = 0; step < steps; step++) await app.driver.actions().sendKeys(Key.PAGE_UP).perform();
    for (let step = 0; step < steps; step++) await app.driver.actions().sendKeys(Key.PAGE_DOWN).perform();
  });
  const transcript = await app.driver.findElement(By.css(".transcript"));
  let wheel;
  try {
    wheel = await during(async () => {
      for (let step = 0; step < steps; step++) await app.driver.actions().scroll(0, 0, 0, -600, transcript).perform();
      for (let step = 0; step < steps; step++) await app.driver.actions().scroll(0, 0, 0, 600, transcript).perform();
    });
  } catch (error) {
    wheel = `not sent (${String(error.message ?? error).split("\n")[0]})`;
  }
  return { keys, wheel };
}

/** Resident memory of the client's web process, in MiB. */
function webProcessMiB(app) {
  const pid = app.pids().find((candidate) => {
    try {
      return fs.readFileSync(`/proc/${candidate}/comm`, "utf8").trim().startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
  if (pid === undefined) throw new Error("no web process found");
  const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

async function loadEveryConversation(app) {
  return app.value(async () => {
    const tools = window.__benchTools;
    const { appStore } = window.__corvaneBench;
    const more = () => [...document.querySelectorAll(".history .quiet")].find((button) => button.textContent === "Load more conversations");
    const probe = tools.probe();
    const start = performance.now();
    for (let button = more(); button; button = more()) {
      const count = appStore.get().sessions.length;
      if (!button.disabled) button.click();
      await tools.untilFrame(() => appStore.get().sessions.length !== count || more() === undefined);
    }
    const end = performance.now();
    return {
      time: end - start,
      longest: probe.stop(),
      sessions: appStore.get().sessions.length,
      rendered: document.querySelectorAll(".history-item").length,
    };
  });
}

async function typeSearch(app, texts) {
  return app.value(async (_host, texts) => {
    const tools = window.__benchTools;
    const box = document.querySelector(".history-search");
    let slowest = 0;
    let script = 0;
    for (const text of texts) {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(box, text);
      const start = performance.now();
      box.dispatchEvent(new Event("input", { bubbles: true }));
      // The render runs at the end of the event: then the search's own cost is known.
      await Promise.resolve();
      script = Math.max(script, performance.now() - start);
      const took = (await tools.frame()) - start;
      slowest = Math.max(slowest, took);
    }
    return { slowest, script };
  }, texts);
}

async function conversationList(desktop, profile, figures, count) {
  const app = await launchChat(desktop, profile, { FAKE_ENGINE_SESSION_COUNT: String(count), FAKE_ENGINE_PAGE_SIZE: "100" });
  // Settled first: what the empty chat holds is the base.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const before = webProcessMiB(app);
  const loaded = await loadEveryConversation(app);
  if (loaded.sessions < count) throw new Error(`expected ${count} conversations, got ${loaded.sessions}`);
  const search = await typeSearch(app, ["c", "co", "con", "conversation 9", "conversation 99", "conversation 999", "conversation 9999", ""]);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const after = webProcessMiB(app);
  figures.push(`conversation_list_${count}: ${ms(loaded.time)} (${loaded.rendered} rendered)`);
  figures.push(`conversation_list_${count} memory: ${(after - before).toFixed(1)} MiB`);
  figures.push(`conversation_list_${count} longest_task: ${ms(loaded.longest)}`);
  figures.push(`conversation_list_${count} search_key: ${ms(search.slowest)}`);
  figures.push(`conversation_list_${count} search_key script: ${ms(search.script)}`);
  await app.quit();
}

/** Sends PROMPTS one after the other, each once the last turn has ended and its reply is converted. */
async function chatTurns(app, prompts) {
  return app.value(async (_host, prompts) => {
    const tools = window.__benchTools;
    const box = document.querySelector(".composer textarea");
    for (const prompt of prompts) {
      const count = window.__corvaneBench.appStore.get().messages.length;
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set.call(box, prompt);
      box.dispatchEvent(new Event("input", { bubbles: true }));
      await tools.frame();
      document.querySelector("button.send").click();
      await tools.untilFrame(() => window.__corvaneBench.appStore.get().messages.length > count + 1 && tools.idle() && tools.converted());
    }
  }, prompts);
}

async function chatMemory(desktop, profile, figures, chats, turns) {
  const app = await launchChat(desktop, profile, { FAKE_ENGINE_REPLY_BYTES: String(50 * 1024), FAKE_ENGINE_REPLY_SHAPE: "lines" });
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const before = webProcessMiB(app);
  let long = before;
  for (let chat = 0; chat < chats; chat += 1) {
    await chatTurns(
      app,
      Array.from({ length: turns }, (_, turn) => `Turn ${turn} @fake:huge-reply`),
    );
    long = webProcessMiB(app);
    await app.value(async () => {
      document.querySelector("button.new-chat").click();
      await window.__benchTools.untilFrame(() => window.__corvaneBench.appStore.get().messages.length === 0 && window.__benchTools.idle());
    });
  }
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const after = webProcessMiB(app);
  const name = chats === 1 ? `chat_${turns}_turns` : `chat_${chats}x${turns}_turns`;
  figures.push(`${name} web_memory: ${(after - before).toFixed(1)} MiB`);
  figures.push(`${name} web_memory before_new_chat: ${(long - before).toFixed(1)} MiB`);
  await app.quit();
}

async function longChatMemory(desktop, profile, figures) {
  await chatMemory(desktop, profile, figures, 1, 200);
  await chatMemory(desktop, profile, figures, 5, 40);
}

async function unbrokenReply(desktop, profile, figures) {
  const unbroken = await launchChat(desktop, profile, { FAKE_ENGINE_REPLY_SHAPE: "unbroken" });
  const reply = await streamHugeReply(unbroken, "unbroken");
  figures.push(`stream_2MiB_unbroken_reply: ${ms(reply.stream)} (${reply.characters} characters)`);
  figures.push(`stream_2MiB_unbroken_reply longest_task: ${ms(reply.longest)}`);
  await unbroken.quit();
}

/** Starts the client on the benchmark page and shows its chat, connected and idle. */
async function launchChat(desktop, profile, env) {
  const app = await launchBench(desktop, { profile, env, tools: installTools, limitMs: LIMIT_MS });
  await app.value(() => [...document.querySelectorAll("button")].find((button) => button.textContent.trim() === "Chat")?.click());
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && window.__benchTools.idle(), { what: "chat shown" });
  return app;
}

const ms = (value) => `${value.toFixed(1)} ms`;

/** The fake engine's own time for replaying a conversation, as its log records it. */
function engineReplayMs(logFile, sessionId) {
  const entry = fs
    .readFileSync(logFile, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .findLast((record) => record.event === "replayed" && record.sessionId === sessionId);
  if (!entry) throw new Error(`no replay of ${sessionId} in the fake engine's log`);
  return entry.ms;
}

async function main() {
  const desktop = await startDesktop({ screen: "1280x900x24" });
  try {
    const { profile } = fakeEngineWorkspace(desktop);

    // Printed as measured, so a slow later figure does not hide the earlier ones.
    const figures = { push: (line) => console.log(line) };
    // --only=lists, --only=scroll, --only=hostile or --only=memory runs that figure alone.
    const only = process.argv.find((argument) => argument.startsWith("--only="))?.slice("--only=".length);
    if (only === "lists") {
      for (const count of [10000, 50000]) await conversationList(desktop, profile, figures, count);
      return;
    }
    if (only === "memory") return await longChatMemory(desktop, profile, figures);
    if (only === "hostile") {
      const app = await launchChat(desktop, profile, { FAKE_ENGINE_SCENARIO: "long-history", FAKE_ENGINE_HISTORY_MESSAGES: "500" });
      await hostileReplies(app, figures);
      return await app.quit();
    }
    for (const count of only === "scroll" ? [5000, 20000] : [500, 5000, 20000]) {
      if (count === 5000 && only === undefined) await unbrokenReply(desktop, profile, figures);
      const engineLog = path.join(profile.home, `engine-${count}.log`);
      const app = await launchChat(desktop, profile, {
        FAKE_ENGINE_SCENARIO: "long-history",
        FAKE_ENGINE_HISTORY_MESSAGES: String(count),
        FAKE_ENGINE_LOG: engineLog,
      });
      await app.waitFor(() => [...document.querySelectorAll(".history-item")].some((item) => item.textContent.startsWith("Long conversation")), {
        what: "listed",
      });
      const open = await openConversation(app, count);
      if (open.messages < count) throw new Error(`expected ${count} messages, got ${open.messages}`);
      figures.push(`transcript_open_${count}: ${ms(open.open)}`);
      figures.push(`transcript_open_${count} delivered: ${ms(open.delivered)}`);
      figures.push(`transcript_open_${count} shown_after_delivery: ${ms(open.open - open.delivered)}`);
      const engineMs = engineReplayMs(engineLog, `long-${count}`);
      figures.push(`transcript_open_${count} engine: ${ms(engineMs)}`);
      figures.push(`transcript_open_${count} render_once: ${ms(open.once)}`);
      figures.push(`transcript_open_${count} ratio: ${(open.open / open.once).toFixed(2)}x`);
      figures.push(`transcript_open_${count} ratio_to_engine_and_render: ${(open.open / (engineMs + open.once)).toFixed(2)}x`);
      figures.push(`transcript_open_${count} longest_task: ${ms(open.longest)}`);

      if (count >= 5000) {
        const reader = await scrollByReader(app, 40);
        figures.push(`transcript_scroll_keys_${count} longest_task: ${ms(reader.keys)}`);
        figures.push(`transcript_scroll_wheel_${count} longest_task: ${typeof reader.wheel === "number" ? ms(reader.wheel) : reader.wheel}`);
      }
      if (count === 5000) {
        const top = await scrollToTop(app);
        figures.push(`transcript_scroll_top_5000: ${ms(top.time)} (${top.steps} steps, ${top.rendered} rendered)`);
        figures.push(`transcript_scroll_top_5000 longest_task: ${ms(top.longest)}`);
      }

      if (count === 500) {
        const reply = await streamHugeReply(app, "code");
        figures.push(`stream_2MiB_reply: ${ms(reply.stream)} (${reply.characters} characters)`);
        figures.push(`stream_2MiB_reply longest_task: ${ms(reply.longest)}`);
        const chunks = await streamManyChunks(app, 5000);
        if (!chunks.same) throw new Error("the streamed reply differs from the reply rendered once");
        figures.push(`stream_5000_chunks: ${ms(chunks.stream)} (${chunks.characters} characters)`);
        figures.push(`stream_5000_chunks render_once: ${ms(chunks.once)}`);
        figures.push(`stream_5000_chunks ratio: ${(chunks.stream / chunks.once).toFixed(2)}x`);
        figures.push(`stream_5000_chunks delivery: ${ms(chunks.delivery)}`);
        figures.push(`stream_5000_chunks without_delivery ratio: ${((chunks.stream - chunks.delivery) / chunks.once).toFixed(2)}x`);
        figures.push(`stream_5000_chunks longest_task: ${ms(chunks.longest)}`);
        await hostileReplies(app, figures);
      }
      await app.quit();
    }
    if (only === undefined) {
      await longChatMemory(desktop, profile, figures);
      for (const count of [10000, 50000]) await conversationList(desktop, profile, figures, count);
    }
  } finally {
    await desktop.stop();
  }
}

const limit = setTimeout(() => {
  console.error("transcript benchmark: no result in time");
  process.exit(1);
}, LIMIT_MS);
main().then(
  () => clearTimeout(limit),
  (error) => {
    console.error(`transcript benchmark: ${error.stack ?? error}`);
    process.exit(1);
  },
);
