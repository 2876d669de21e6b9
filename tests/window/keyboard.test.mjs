// The client by keyboard in the real window, with real key events from the web view's driver:
// the skip link first, the composer on opening the chat, Tab and Shift+Tab wrapping in the
// Settings dialog, the focus given back on Escape and on a click on the shade, the focus kept
// on a control that an action disabled for a moment, and, for every action that disables or
// removes its own control, the focus never on the page body in any frame of the second after;
// and a radio's focus ring, reached by Tab or by the arrow keys.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key, Origin } from "selenium-webdriver";
import { useConnectedApp } from "./connected-app.mjs";
import { framesOnBody, show } from "./pages.mjs";

let app;
// An update on offer, so the release notice has its Update button.
useConnectedApp(
  async (started) => {
    app = started;
  },
  { env: { FAKE_ENGINE_RELEASE_MODE: "update" } },
);

/** What has the focus, as a short description: tag, class, label or text. */
const focused = () => {
  const element = document.activeElement;
  if (!element || element === document.body) return "body";
  const name = element.getAttribute("aria-label") || element.textContent.trim().slice(0, 40) || element.id;
  return `${element.tagName.toLowerCase()}${element.className ? "." + String(element.className).split(" ")[0] : ""}:${name}`;
};

const press = (...keys) =>
  app.driver
    .actions()
    .sendKeys(...keys)
    .perform();
const shiftTab = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();

async function focusButton(label) {
  await app.value((_, label) => {
    const button = [...document.querySelectorAll("button")].find(
      (b) => b.getClientRects().length > 0 && (b.textContent.trim() === label || b.getAttribute("aria-label") === label),
    );
    button.focus();
  }, label);
}

/** The dialog's tab stops as the dialog itself counts them, first and last. */
const dialogStops = () => {
  const groups = new Set();
  // A group of radio buttons is one Tab stop, as the browser moves inside it by arrow keys.
  const stops = [
    ...document
      .querySelector('[role="dialog"]')
      .querySelectorAll('button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex="0"]'),
  ].filter((element) => element.type !== "radio" || !element.name || (!groups.has(element.name) && groups.add(element.name)));
  const describe = (element) => element.getAttribute("aria-label") || element.textContent.trim().slice(0, 40) || element.tagName;
  return { first: describe(stops[0]), last: describe(stops[stops.length - 1]), count: stops.length };
};

test("the first Tab stop skips to the content; opening the chat focuses the composer", async () => {
  await app.value(() => document.activeElement?.blur());
  await press(Key.TAB);
  assert.equal(await app.value(focused), "a.skip-link:Skip to content");
  await press(Key.ENTER);
  assert.equal(await app.value(() => document.activeElement?.id), "main-content");

  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.activeElement?.getAttribute("aria-label") === "Message Corvane", { what: "the composer focused" });
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Overview"]')).click();
});

test("Tab and Shift+Tab wrap inside the Settings dialog; Escape and the shade give the focus back", async () => {
  await focusButton("Settings & providers");
  await press(Key.ENTER);
  await app.waitFor(() => document.querySelector('[role="dialog"]') && document.activeElement?.closest('[role="dialog"]'), {
    what: "the dialog open with the focus inside",
  });
  // Let the provider list arrive, so the last stop is settled.
  await app.waitFor(() => document.querySelector('[role="dialog"] select option'), { what: "providers listed" });
  const stops = await app.value(dialogStops);
  const label = () => {
    const element = document.activeElement;
    return element.closest('[role="dialog"]')
      ? element.getAttribute("aria-label") || element.textContent.trim().slice(0, 40) || element.tagName
      : `outside: ${element.tagName}`;
  };
  const cases = [
    { what: "Shift+Tab on the first stop", from: "first", keys: shiftTab, to: stops.last },
    { what: "Tab on the last stop", from: "last", keys: () => press(Key.TAB), to: stops.first },
  ];
  for (const { what, from, keys, to } of cases) {
    await app.value((_, which) => {
      const all = [
        ...document
          .querySelector('[role="dialog"]')
          .querySelectorAll('button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex="0"]'),
      ];
      (which === "first" ? all[0] : all[all.length - 1]).focus();
    }, from);
    await keys();
    assert.equal(await app.value(label), to, what);
  }
  // A full round of Shift+Tab stays inside and comes back to the start.
  await app.value(() => document.querySelector('[role="dialog"] button').focus());
  for (let i = 0; i < stops.count; i++) await shiftTab();
  assert.equal(await app.value(label), stops.first, `${stops.count} times Shift+Tab`);

  await press(Key.ESCAPE);
  await app.waitFor(() => !document.querySelector('[role="dialog"]'), { what: "closed by Escape" });
  assert.equal(await app.value(focused), "button.quiet:Settings & providers", "focus after Escape");

  await press(Key.ENTER);
  await app.waitFor(() => document.activeElement?.closest('[role="dialog"]'), { what: "open again" });
  // A press on the shade itself, outside the dialog: the window's top left corner.
  await app.driver.actions().move({ x: 4, y: 4, origin: Origin.VIEWPORT }).click().perform();
  await app.waitFor(() => !document.querySelector('[role="dialog"]'), { what: "closed by the shade" });
  assert.equal(await app.value(focused), "button.quiet:Settings & providers", "focus after a click on the shade");
});

test("a radio reached by Tab or moved to by the arrow keys shows its focus ring", async () => {
  await app.focusNativeWindow("Corvane");
  await focusButton("Settings & providers");
  await press(Key.ENTER);
  await app.waitFor(() => document.activeElement?.closest('[role="dialog"]'), { what: "the dialog open with the focus inside" });
  const ring = () => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    return `${element.type}:${element.value} ${style.outlineStyle} ${style.outlineWidth}`;
  };
  for (let i = 0; i < 10 && !(await app.value(ring)).startsWith("radio:"); i++) await press(Key.TAB);
  assert.equal(await app.value(ring), "radio:corvane solid 2px", "reached by Tab");
  await press(Key.ARROW_DOWN);
  assert.equal(await app.value(ring), "radio:custom solid 2px", "moved to by the arrow key");
  await press(Key.ARROW_UP);
  await press(Key.ESCAPE);
  await app.waitFor(() => !document.querySelector('[role="dialog"]'), { what: "closed by Escape" });
});

test("a server toggled with Space keeps the focus through the change", async () => {
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="MCP servers"]')).click();
  await app.waitFor(() => [...document.querySelectorAll("article.resource h2")].some((h) => h.textContent === "files"), {
    what: "the servers listed",
  });
  await app.value(() => {
    window.__toggle = () =>
      [...document.querySelectorAll("article.resource")].find((a) => a.querySelector("h2").textContent === "files").querySelector("button");
    window.__toggle().focus();
  });
  const before = await app.value(() => window.__toggle().textContent);
  await press(Key.SPACE);
  await app.waitFor((_, before) => window.__toggle().textContent !== before && !window.__toggle().disabled, {
    what: "the server toggled",
    args: [before],
  });
  await app.waitFor(() => document.activeElement === window.__toggle(), { what: "the focus back on the toggle" });
  assert.notEqual(await app.value(focused), "body");
});

const connected = () => document.querySelector(".companion-nav .connection")?.textContent === "Connected";

// Each action by keyboard: the page, its control (by text or accessible name), and when it is done.
const ACTIONS = [
  {
    page: "Connection",
    control: "Search again",
    done: () => !document.querySelector(".engine-discovery [role=status]")?.textContent.startsWith("Searching"),
  },
  { page: "Connection", control: "Reconnect", done: connected },
  { page: "Connection", control: "Save & connect", done: connected },
  { page: "Connection", control: "Disconnect", done: () => document.querySelector(".companion-nav .connection")?.textContent === "Disconnected" },
  { page: "Connection", control: "Reconnect", done: connected },
  { page: "Chat", control: "Refresh", done: connected },
  {
    page: "Overview",
    control: "Update Corvane",
    done: () =>
      !document.querySelector(".release-notice button:disabled") && !document.querySelector(".release-notice").textContent.includes("Updating"),
  },
  { page: "Connection", control: "Reconnect", done: connected },
  { page: "Messaging", control: "Start / restart gateway", done: () => document.querySelector(".messaging-workspace [role=status]") },
  { page: "MCP servers", control: "Refresh", done: () => document.querySelector("article.resource") },
  { page: "Scheduled jobs", control: "Refresh", done: () => document.querySelector("article.resource") },
];

test("after each action its control disabled or removed, the focus is on the body in no frame of the second after", async () => {
  const failures = [];
  for (const { page, control, done } of ACTIONS) {
    await show(app, { page });
    await app.waitFor(
      (_, label) =>
        [...document.querySelectorAll("button")].some(
          (b) => !b.disabled && b.getClientRects().length > 0 && (b.textContent.trim() === label || b.getAttribute("aria-label") === label),
        ),
      { what: `${page}: ${control} usable`, args: [control] },
    );
    await focusButton(control);
    const frames = await framesOnBody(app, () => press(Key.ENTER));
    await app.waitFor(done, { what: `${page}: ${control} done` });
    const after = await app.value(focused);
    if (frames > 0 || after === "body") failures.push(`${page} › ${control}: ${frames} frames on the body, then on ${after}`);
  }
  assert.deepEqual(failures, []);
});
