// Long lists in the real window with the fake engine: a transcript of thousands of messages and
// a conversation list of thousands of conversations render only what is near the view. Scrolled
// to either end, the first and the last entries are there and the DOM stays small; the keyboard
// reaches them, the focused entry is never taken away, and the search finds any conversation.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { fakeEngineWorkspace, startDesktop, until } from "./harness.mjs";

const MESSAGES = 2000;
const CONVERSATIONS = 3000;
// Far fewer than either list: what a screenful and its margins need.
const MOST_RENDERED = 300;

let desktop;
let app;

before(async () => {
  desktop = await startDesktop({ screen: "1180x800x24" });
  const { profile } = fakeEngineWorkspace(desktop);
  app = await desktop.launch({
    program: "corvane-desktop",
    profile,
    env: {
      FAKE_ENGINE_SCENARIO: "long-history",
      FAKE_ENGINE_HISTORY_MESSAGES: String(MESSAGES),
      FAKE_ENGINE_SESSION_COUNT: String(CONVERSATIONS),
      FAKE_ENGINE_PAGE_SIZE: "1000",
    },
  });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", { what: "connected" });
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && document.querySelector("button.send") !== null, {
    what: "chat shown",
  });
});

after(async () => {
  await desktop?.stop();
});

/** Scrolls `selector` to its top or end, frame after frame, until `target` is in it. */
function scrollUntil(selector, toEnd, target) {
  return app.value(
    async (_host, selector, toEnd, target) => {
      const scroller = document.querySelector(selector);
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      for (let step = 0; step < 200; step++) {
        scroller.scrollTop = toEnd ? scroller.scrollHeight : 0;
        await frame();
        if (scroller.querySelector(target)) return true;
      }
      return false;
    },
    selector,
    toEnd,
    target,
  );
}

const LAST_ITEM = '.history-item[title="Past conversation 3000"]';
const FIRST_ITEM = ".history-entries > [data-index='0']";

const focusedTitle = () =>
  app.value(() => (document.activeElement?.classList.contains("history-item") ? document.activeElement.title : document.activeElement?.tagName));

test("thousands of conversations: both ends reachable, the DOM bounded, the keyboard and the search working", async () => {
  // "Connected" shows before the first page of the list is in; the pages are read after it.
  await app.waitFor(() => document.querySelector(".history-item") !== null, { what: "the first page of conversations" });
  const loadMore = () =>
    app.value(() => {
      const button = [...document.querySelectorAll(".history .quiet")].find((item) => item.textContent === "Load more conversations");
      return {
        more: button === undefined ? "none" : button.disabled ? "disabled" : "ready",
        height: document.querySelector(".history").scrollHeight,
      };
    });
  for (let page = 1; page < 10; page++) {
    const { more, height } = await loadMore();
    if (more === "none") break;
    if (more === "disabled") {
      await app.waitFor(() => [...document.querySelectorAll(".history .quiet")].every((item) => !item.disabled), { what: "load more enabled" });
      continue;
    }
    // Scrolling the list to the button brings in entries that are measured as they come, so a
    // click can land beside a button that moved after it was placed (a 2-core run's list kept
    // its height with the button still ready). A click that took disables the button or grows
    // the list; one that did not is repeated.
    for (let attempt = 0; attempt < 3; attempt++) {
      await app.clickButton("Load more conversations");
      const took = await app
        .waitFor(
          (_host, height) => {
            const button = [...document.querySelectorAll(".history .quiet")].find((item) => item.textContent === "Load more conversations");
            return button === undefined || button.disabled || document.querySelector(".history").scrollHeight > height + 20000;
          },
          { what: "the click taken", limitMs: 5_000, args: [height] },
        )
        .then(
          () => true,
          () => false,
        );
      if (took) break;
    }
    // A full page adds far more height than measuring a screenful can change; the last one,
    // however short, takes the button away.
    await app.waitFor(
      (_host, height) =>
        document.querySelector(".history").scrollHeight > height + 20000 ||
        ![...document.querySelectorAll(".history .quiet")].some((item) => item.textContent === "Load more conversations"),
      {
        what: `page ${page + 1}`,
        args: [height],
        describe: (_host, height) => ({
          before: height,
          now: document.querySelector(".history").scrollHeight,
          buttons: [...document.querySelectorAll(".history .quiet")].map((item) => `${item.textContent}${item.disabled ? " (disabled)" : ""}`),
          last: [...document.querySelectorAll(".history-item")].at(-1)?.title,
          notice: document.querySelector(".history .error, .history .inline-error")?.textContent ?? null,
        }),
      },
    );
  }
  const last = `Past conversation ${CONVERSATIONS}`;
  assert.equal(await scrollUntil(".history", true, LAST_ITEM), true, "the last conversation at the end");
  const atEnd = await app.value(() => {
    const list = document.querySelector(".history");
    const item = [...document.querySelectorAll(".history-item")].at(-1);
    const box = item.getBoundingClientRect();
    const view = list.getBoundingClientRect();
    return {
      shown: box.top >= view.top && box.bottom <= view.bottom + 1,
      rendered: document.querySelectorAll(".history-item").length,
      title: item.title,
    };
  });
  assert.equal(atEnd.title, last);
  assert.equal(atEnd.shown, true);
  assert.ok(atEnd.rendered < MOST_RENDERED, `${atEnd.rendered} conversations rendered`);
  await app.screenshot("long-list-end");
  assert.equal(await scrollUntil(".history", false, FIRST_ITEM), true, "the first conversation at the top");

  // Tab walks the list from the search field; the focused conversation stays while the list
  // scrolls far away, and the next Tab goes on from it.
  const search = app.driver.findElement(By.css(".history-search"));
  await search.click();
  await search.sendKeys(Key.TAB);
  const first = await focusedTitle();
  await app.driver.actions().sendKeys(Key.TAB).sendKeys(Key.TAB).perform();
  const third = await focusedTitle();
  assert.notEqual(first, third);
  assert.match(third, /^(Past|Long) conversation/);
  const thirdIndex = await app.value(() => Number(document.activeElement.dataset.index));
  await scrollUntil(".history", true, LAST_ITEM);
  assert.equal(await focusedTitle(), third, "the focused conversation stays focused");
  await app.driver.actions().sendKeys(Key.TAB).perform();
  const fourth = await app.value(() => {
    const items = [...document.querySelectorAll(".history-item")];
    const focused = document.activeElement;
    const list = document.querySelector(".history").getBoundingClientRect();
    const box = focused.getBoundingClientRect();
    return { index: Number(focused.dataset.index), inView: box.bottom > list.top && box.top < list.bottom, item: items.includes(focused) };
  });
  assert.deepEqual(fourth, { index: thirdIndex + 1, inView: true, item: true });

  // The search answers from the whole list; typed while the list is scrolled far down, its
  // narrower list shows in the view.
  await scrollUntil(".history", true, LAST_ITEM);
  await search.click();
  await search.sendKeys("conversation 2999");
  await app.waitFor(() => document.querySelectorAll(".history-item").length === 1, { what: "one match" });
  const match = await app.value(() => {
    const item = document.querySelector(".history-item");
    const list = document.querySelector(".history").getBoundingClientRect();
    const box = item.getBoundingClientRect();
    return { title: item.title, inView: box.bottom > list.top && box.top < list.bottom };
  });
  assert.deepEqual(match, { title: "Past conversation 2999", inView: true });
  await search.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await app.waitFor(() => document.querySelectorAll(".history-item").length > 1, { what: "the whole list again" });
});

test("a transcript of thousands of messages: both ends reachable with the keyboard, the DOM bounded", async () => {
  const title = `Long conversation (${MESSAGES} messages)`;
  await scrollUntil(".history", false, FIRST_ITEM);
  await app.driver.findElement(By.xpath(`//button[contains(@class, "history-item")][@title="${title}"]`)).click();
  const lastAnswer = `Answer ${MESSAGES - 1}`;
  await app.waitFor(
    (_host, last) =>
      document.querySelector(".working") === null && [...document.querySelectorAll(".message.assistant h2")].at(-1)?.textContent === last,
    { what: "the conversation's end", limitMs: 120_000, args: [lastAnswer] },
  );
  const rendered = () => app.value(() => document.querySelectorAll(".message-column > [data-index]").length);
  assert.ok((await rendered()) < MOST_RENDERED);

  // Home and End, as a reader presses them in the transcript.
  // The last reply is in view at the end; the question above it may sit under the header.
  // The entries around the view come in a frame after the last screenful, and may replace the
  // element a query is answering with: it is found again then.
  await until(async () => {
    try {
      await (await app.driver.findElements(By.css(".message.assistant .markdown"))).at(-1).click();
      return true;
    } catch (error) {
      if (error.name !== "StaleElementReferenceError") throw error;
      return false;
    }
  }, "the last reply clicked");
  await app.driver.actions().sendKeys(Key.HOME).perform();
  await app.waitFor(
    () => {
      const transcript = document.querySelector(".transcript");
      const first = document.querySelector(".message-column > [data-index='0']");
      return transcript.scrollTop === 0 && first?.textContent.includes("Question 0 about the subnet?");
    },
    { what: "the first message at the top" },
  );
  assert.ok((await rendered()) < MOST_RENDERED);
  await app.screenshot("long-transcript-top");
  // Scrolled down from the top: the entry at the top of the view stays where it is while the
  // entries around it are laid out, converted and measured. Read again once every reply in the
  // transcript shows its own conversion: a conversion that lands above the entry grows it in a
  // task of its own, and the list's resize observer puts the entry back in the next frame, so a
  // read at a fixed count of frames could land between the two.
  const steady = await app.value(async () => {
    const transcript = document.querySelector(".transcript");
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const atTop = () => {
      const top = transcript.getBoundingClientRect().top;
      const entry = [...document.querySelectorAll(".message-column > [data-index]")].find((element) => element.getBoundingClientRect().bottom > top);
      return entry && `${entry.dataset.index}@${Math.round(entry.getBoundingClientRect().top - top)}`;
    };
    transcript.scrollTop = 3000;
    await frame();
    await frame();
    const seen = atTop();
    const converting = () => transcript.querySelector(".markdown[aria-busy='true']") !== null;
    for (let n = 0; n < 5 || (converting() && n < 600); n++) await frame();
    await frame();
    await frame();
    return { seen: seen !== undefined, later: atTop() === seen };
  });
  assert.deepEqual(steady, { seen: true, later: true });
  await app.driver.actions().sendKeys(Key.END).perform();
  await app.waitFor(
    (_host, last) => {
      const transcript = document.querySelector(".transcript");
      return (
        transcript.scrollHeight - transcript.scrollTop - transcript.clientHeight < 80 &&
        [...document.querySelectorAll(".message.assistant h2")].at(-1)?.textContent === last
      );
    },
    { what: "the end again", args: [lastAnswer] },
  );
  assert.ok((await rendered()) < MOST_RENDERED);
  assert.equal(await app.value(() => document.activeElement !== document.body), true, "the focus stays in the chat");
});

test("closing leaves nothing behind", async () => {
  await app.quitFromPage();
  assert.deepEqual(await app.leftovers(), []);
});
