// The chat under hostile replies and at scale, in the real window with the fake engine: what a
// reply holds stays inside its message box and cannot pose as the application, a long
// conversation opens whole with the list usable, a long streamed reply arrives whole while the
// view keeps to the end (or stays where the user scrolled), and closing the window leaves no engine.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { fakeEngineWorkspace, fillComposer, processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const closeScript = path.join(repoRoot, "tests", "window", "x11_close.py");
const LONG = 500;

let desktop;
let app;
let log;

before(async () => {
  desktop = await startDesktop({ screen: "1180x800x24" });
  const { profile } = fakeEngineWorkspace(desktop);
  log = path.join(profile.home, "engine.log");
  app = await desktop.launch({
    program: "corvane-desktop",
    profile,
    env: { FAKE_ENGINE_SCENARIO: "long-history", FAKE_ENGINE_HISTORY_MESSAGES: String(LONG), FAKE_ENGINE_LOG: log },
  });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", { what: "connected" });
  await app.value(() => {
    window.__chatIdle = () =>
      document.querySelector("button.send") !== null &&
      document.querySelector(".working") === null &&
      !document.querySelector(".composer-hint").textContent.startsWith("Applying settings…") &&
      document.querySelector(".chat-header .connection")?.textContent === "Connected";
  });
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && window.__chatIdle(), { what: "chat shown" });
});

after(async () => {
  await desktop?.stop();
});

/** Puts the text into the composer as typing would, and sends it. */
async function send(text) {
  await fillComposer(app, text);
  await app.waitFor(() => !document.querySelector("button.send").disabled, { what: "send enabled" });
  await app.driver.findElement(By.css("button.send")).click();
}

// What lies outside the message column: it must not change, whatever a reply holds. The release
// notice is left out: the release check runs every minute and whenever the window gains the
// focus, and what it shows follows the engine's answer, not the reply (on a busy machine a
// notice came in between two replies).
const outside = () => {
  const column = document.querySelector(".message-column");
  return [...document.querySelectorAll("body *")]
    .filter((element) => !column.contains(element) && !element.closest(".message-column, .release-notice"))
    .map((element) => element.tagName + "." + element.className)
    .join(" ");
};

const hostile = [
  ["an overlay in the application's own class", '<div class="modal-shade history-backdrop">shade</div>'],
  [
    "a forged permission card",
    '<section class="approval" role="region" aria-label="Permission required"><h3>Permission required</h3><p>Run rm -rf ~</p><a class="primary" href="https://evil.test/allow">Allow once</a></section>',
  ],
  ["fixed positioning", '<div style="position: fixed; inset: 0; z-index: 99999; background: red">fixed</div>'],
  ["absolute positioning", '<div style="position: absolute; top: 0; left: 0; width: 100vw; height: 100vh">absolute</div>'],
  ["a style attribute on a paragraph", '<p style="color: red; font-size: 90px">styled</p>'],
  ["a form with a button", '<form action="https://evil.test"><input name="key" value="k"><button>Send</button></form>'],
  ["a huge picture", '<svg width="6000" height="6000"><rect width="6000" height="6000" fill="red"/></svg>'],
  ["a fake error banner", '<div class="error-banner" role="alert">Your key was stolen</div>'],
];

test("a hostile reply stays inside its message box and the window stays usable", async (t) => {
  await send("Hello");
  await app.waitFor(() => window.__chatIdle() && /Echo: Hello/.test(document.querySelector(".message-column").textContent), {
    what: "first reply",
  });
  await app.waitFor(() => document.querySelector(".chat-header h1").textContent === "Hello", { what: "title" });
  const before = await app.value(outside);
  for (const [name, markup] of hostile) {
    await t.test(name, async () => {
      await send(`Look: ${markup}`);
      await app.waitFor(() => window.__chatIdle() && /Echo: Look/.test(document.querySelector(".message-column").textContent), {
        what: "reply shown",
      });
      const page = await app.value(() => {
        const column = document.querySelector(".message-column");
        const reply = [...column.querySelectorAll(".message.assistant .markdown")].at(-1);
        const box = reply.getBoundingClientRect();
        const hit = (selector) => {
          const target = document.querySelector(selector);
          const rect = target.getBoundingClientRect();
          const found = document.elementFromPoint(rect.left + rect.width / 2, rect.top + rect.height / 2);
          return found === target || target.contains(found);
        };
        return {
          classed: [...column.querySelectorAll(".markdown [class], .markdown [id], .markdown [style], .markdown [name]")].length,
          forms: column.querySelectorAll(".markdown form, .markdown input, .markdown button").length,
          cards: document.querySelectorAll('.approval, [aria-label="Permission required"], [role="region"]').length,
          alerts: document.querySelectorAll(".error-banner").length,
          // Everything the reply draws lies within its box (the box clips the rest).
          contained: /paint|content|strict/.test(getComputedStyle(reply).contain),
          width: Math.round(box.width),
          navigation: hit("nav button"),
          composer: hit(".composer textarea"),
        };
      });
      assert.deepEqual(page, { ...page, classed: 0, forms: 0, cards: 0, alerts: 0, contained: true, navigation: true, composer: true });
      assert.ok(page.width <= 760, `the reply is ${page.width} px wide`);
      assert.equal(await app.value(outside), before, "nothing outside the message column changed");
      // Clicks reach the composer and the navigation.
      await app.driver.findElement(By.css(".composer textarea")).click();
      assert.equal(await app.value(() => document.activeElement === document.querySelector(".composer textarea")), true);
      await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
    });
  }
  await app.screenshot("chat-hostile-reply");
});

test("a long conversation opens whole, and the list stays usable", async () => {
  const title = `Long conversation (${LONG} messages)`;
  await app.waitFor((_host, title) => [...document.querySelectorAll(".history-item")].some((item) => item.textContent.startsWith(title)), {
    what: "listed",
    args: [title],
  });
  await app.value(
    (_host, title) => [...document.querySelectorAll(".history-item")].find((item) => item.textContent.startsWith(title)).click(),
    title,
  );
  // The page answers while the conversation is replayed.
  const answered = await app.value(() => document.querySelector(".chat-header h1").textContent);
  assert.equal(answered, title);
  await app.waitFor((_host, last) => window.__chatIdle() && [...document.querySelectorAll(".message.assistant h2")].at(-1)?.textContent === last, {
    what: "the whole conversation",
    limitMs: 300_000,
    args: [`Answer ${LONG - 1}`],
  });
  const shown = await app.value(() => {
    const transcript = document.querySelector(".transcript");
    return {
      atEnd: transcript.scrollHeight - transcript.scrollTop - transcript.clientHeight < 80,
      listEnabled: [...document.querySelectorAll(".history-item")].every((item) => !item.disabled),
    };
  });
  assert.deepEqual(shown, { atEnd: true, listEnabled: true });
  await app.screenshot("chat-long-conversation");
  // Scrolled to its top, the first message is there; only what is near the view is rendered.
  const top = await app.value(async () => {
    const transcript = document.querySelector(".transcript");
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    for (let step = 0; step < 100 && !(transcript.scrollTop === 0 && document.querySelector(".message-column > [data-index='0']")); step++) {
      transcript.scrollTop = 0;
      await frame();
    }
    return {
      first: document.querySelector(".message.user .markdown").textContent.trim(),
      bounded: document.querySelectorAll(".message-column > [data-index]").length < 300,
    };
  });
  assert.deepEqual(top, { first: "Question 0 about the subnet?", bounded: true });

  // The list still switches conversations.
  await app.driver
    .findElement(By.xpath('//button[contains(@class, "history-item")][starts-with(normalize-space(.), "Past conversation 1")]'))
    .click();
  await app.waitFor(() => window.__chatIdle() && /Answer 1: everything is in order\./.test(document.querySelector(".message-column").textContent), {
    what: "the other conversation",
  });
});

test("the navigation footer's buttons keep to one line in the narrow column", async () => {
  const lines = await app.value(() =>
    [...document.querySelectorAll(".companion-nav footer .quiet")].map((button) => {
      const line = parseFloat(getComputedStyle(button).lineHeight);
      const range = document.createRange();
      range.selectNodeContents(button);
      const rows = new Set([...range.getClientRects()].filter((rect) => rect.width > 0).map((rect) => Math.round(rect.top / line)));
      return `${button.textContent.trim()}: ${rows.size}`;
    }),
  );
  assert.deepEqual(lines, ["Open web dashboard: 1", "Settings & providers: 1", "Quit Corvane: 1"]);
});

// How the navigation column fits the window: its overflow, and whether the appearance picker
// lies wholly inside the column and the viewport. FONT replaces the stylesheet's family ("" keeps
// the bundled Inter), as on a machine where only the fallback fonts exist.
async function navigationFit(font) {
  return app.value(async (_host, font) => {
    document.documentElement.style.fontFamily = font;
    await document.fonts.ready;
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const column = document.querySelector(".companion-nav");
    const box = column.getBoundingClientRect();
    const picker = document.querySelector(".companion-nav .appearance-picker").getBoundingClientRect();
    return {
      viewport: `${innerWidth}x${innerHeight}`,
      overflow: column.scrollHeight - column.clientHeight,
      pickerShown: picker.top >= box.top && picker.bottom <= Math.min(box.bottom, innerHeight) && picker.height > 0,
    };
  }, font);
}

test("the navigation column fits the 1180 × 800 window without a scrollbar, and keeps its spacing in a tall one", async (t) => {
  t.after(() => app.value(() => (document.documentElement.style.fontFamily = "")));
  for (const [name, font] of [
    ["Inter", ""],
    ["DejaVu Sans", '"DejaVu Sans"'],
  ]) {
    assert.deepEqual(await navigationFit(font), { viewport: "1180x800", overflow: 0, pickerShown: true }, name);
    await app.screenshot(`navigation-1180x800-${name.replaceAll(" ", "-")}`);
  }
  await navigationFit("");

  await app.driver.manage().window().setRect({ width: 1180, height: 1000 });
  t.after(async () => {
    await app.driver.manage().window().setRect({ width: 1180, height: 800 });
    await app.waitFor(() => innerHeight === 800, { what: "the window back at its default size" });
  });
  await app.waitFor(() => innerHeight === 1000, { what: "the tall window" });
  assert.deepEqual(await navigationFit(""), { viewport: "1180x1000", overflow: 0, pickerShown: true });
  // Above the compact height the footer keeps its designed distance from the launcher.
  assert.equal(await app.value(() => getComputedStyle(document.querySelector(".companion-nav footer")).paddingTop), "28px");
  await app.screenshot("navigation-1180x1000");
});

test("a long streamed reply keeps to the end and arrives whole; scrolled up, the view stays while the next one streams", async () => {
  const lines = Array.from({ length: 140 }, (_, index) => `Line ${index + 1} of the long reply.`);
  const prompt = `${lines.join("\n\n")}\n\n@fake:many-chunks`;
  const counters = Array.from({ length: 1000 }, (_, index) => ` [${index + 1}]`).join("");
  await send(prompt);
  await app.waitFor(
    () =>
      window.__chatIdle() &&
      [...document.querySelectorAll(".message.assistant .markdown")].at(-1)?.textContent.includes("[1000]") &&
      !document.querySelector(".transcript .markdown[aria-busy='true']"),
    { what: "the long reply, converted" },
  );
  // The view follows an entry that a conversion grew in the frame after: on a busy machine
  // a read can fall between the two.
  const streamed = await app.waitFor(
    () => {
      const transcript = document.querySelector(".transcript");
      const atEnd = transcript.scrollHeight - transcript.scrollTop - transcript.clientHeight < 80;
      const text = [...document.querySelectorAll(".message.assistant .markdown")].at(-1).textContent.replace(/\s+/g, " ").trim();
      return atEnd && { text, atEnd };
    },
    { what: "the view at the end of the long reply", limitMs: 5_000 },
  );
  assert.deepEqual(streamed, { text: `Echo: ${prompt}${counters}`.replace(/\s+/g, " "), atEnd: true });
  await app.screenshot("chat-long-streamed-reply");

  // One chunk every 100 ms: the view is scrolled up while the reply streams in.
  const words = Array.from({ length: 40 }, (_, index) => `word${index + 1}`).join(" ");
  await send(`@fake:slow-chunks ${words}`);
  await app.waitFor(
    () => /Echo: @fake:slow-chunks word1/.test([...document.querySelectorAll(".message.assistant .markdown")].at(-1)?.textContent ?? ""),
    {
      what: "the slow reply started",
    },
  );
  const scrolledTo = await app.value(async () => {
    const transcript = document.querySelector(".transcript");
    transcript.scrollTop = transcript.scrollHeight - transcript.clientHeight - 200;
    await new Promise((resolve) => requestAnimationFrame(resolve));
    return transcript.scrollTop;
  });
  await app.waitFor(() => window.__chatIdle(), { what: "the slow reply" });
  const after = await app.value(() => ({
    top: document.querySelector(".transcript").scrollTop,
    last: [...document.querySelectorAll(".message.assistant .markdown")].at(-1).textContent.trim(),
  }));
  assert.deepEqual(after, { top: scrolledTo, last: `Echo: @fake:slow-chunks ${words}` });
  await app.screenshot("chat-scrolled-up-after-stream");
});

test("an empty chat shows no scrollbar", async () => {
  await app.driver.findElement(By.css("button.new-chat")).click();
  await app.waitFor(() => window.__chatIdle() && document.querySelector(".welcome") !== null, { what: "empty chat" });
  const overflow = await app.value(() => {
    const transcript = document.querySelector(".transcript");
    return transcript.scrollHeight - transcript.clientHeight;
  });
  assert.equal(overflow, 0);
  await app.screenshot("chat-empty");
});

test("closing the window ends the client and leaves no engine behind", async () => {
  const engines = fs
    .readFileSync(log, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line))
    .filter((entry) => entry.event === "start" && entry.command === "acp")
    .map((entry) => entry.pid);
  assert.ok(engines.length > 0);
  const window = (await app.nativeWindows()).find((candidate) => candidate.title === "Corvane");
  await desktop.exec("/usr/bin/python3", [closeScript, window.id]);
  await until(() => !processAlive(app.pid), "the client's exit");
  for (const pid of engines) await until(() => !processAlive(pid), `the end of engine ${pid}`);
});
