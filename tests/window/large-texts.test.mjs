// Large texts outside the chat in the real window. "Show the rest" of release notes and of a log
// line, by the keyboard, brings in the whole text, the page stays as wide as the window, and
// the focus stays with the text. "Copy logs" of engine
// output far larger than one call to the host: the clipboard holds every line, whole and in
// order, once the button says "Copied".
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key, until } from "selenium-webdriver";
import { launchBench } from "./bench-tools.mjs";
import { fakeEngineWorkspace, quitAndStop, startDesktop } from "./harness.mjs";

let desktop;
let app;

// Release notes of short lines, as the fake engine writes them: thousands of lines.
const NOTES_BYTES = 300_000;
const NOTES = "Release notes line.\n".repeat(NOTES_BYTES / 20);

before(async () => {
  desktop = await startDesktop();
  const { profile } = fakeEngineWorkspace(desktop);
  app = await launchBench(desktop, {
    profile,
    env: {
      FAKE_ENGINE_SCENARIO: "big-stderr",
      FAKE_ENGINE_BIG_STDERR_LINES: "6",
      FAKE_ENGINE_RELEASE_MODE: "huge",
      FAKE_ENGINE_RELEASE_BYTES: String(NOTES_BYTES),
    },
    tools: () => {},
    limitMs: 300_000,
  });
});

after(() => quitAndStop(desktop, app));

/** Clicks, with the real pointer, what LOCATOR finds once it is on the page and stands still. */
async function clickOn(locator) {
  await app.clickWhenSettled(await app.driver.wait(until.elementLocated(locator), 60_000, `${locator}`));
}

/** Presses Enter, a real key, on the control LOCATOR finds once it is on the page. */
async function pressEnterOn(locator) {
  const control = await app.driver.wait(until.elementLocated(locator), 60_000, `${locator}`);
  await app.driver.executeScript((target) => target.focus(), control);
  await app.driver.actions().sendKeys(Key.ENTER).perform();
}

const clickButton = (label) => clickOn(By.xpath(`//button[normalize-space(.)="${label}"]`));

/**
 * The page's text in SELECTOR once no "Showing the rest" is left in it, whether all of the page
 * fits the window's width, and whether the focus stayed in it.
 */
async function wholeText(selector) {
  return app.waitFor(
    (_, selector) => {
      const view = document.querySelector(selector);
      if (!view || view.querySelector(".show-rest")) return null;
      const widest = Math.max(...[...document.querySelectorAll("body *")].map((element) => element.getBoundingClientRect().right));
      return { text: view.textContent, fits: widest <= innerWidth, focusKept: view.contains(document.activeElement) };
    },
    { what: `the whole text of ${selector}`, args: [selector], limitMs: 120_000 },
  );
}

test("Show the rest of release notes and of a log line brings in the whole text, keeps the focus, and the page keeps to the window's width", async () => {
  await app.waitFor(() => window.__corvaneBench.appStore.get().logs.some((line) => line.startsWith("fake engine: big line 6 ")), {
    what: "the engine's large lines",
    limitMs: 120_000,
  });
  await clickButton("Versions & updates");
  await pressEnterOn(By.css("pre.release-notes button.show-rest"));
  assert.deepEqual(await wholeText("pre.release-notes"), { text: NOTES, fits: true, focusKept: true });

  await clickButton("Hide versions");
  await clickButton("Activity & logs");
  const line = await app.value(() => window.__corvaneBench.appStore.get().logs.find((text) => text.startsWith("fake engine: big line 1 ")));
  await pressEnterOn(By.css(".activity-page button.show-rest"));
  const shown = await wholeText(".activity-page .log-line:has(.clipped-piece)");
  assert.equal(shown.text.length, line.length + 1);
  assert.deepEqual(shown, { text: `${line}\n`, fits: true, focusKept: true });
});

// The clipboard's text as its UTF-8 size and SHA-256, read as another program would.
const READ_CLIPBOARD = [
  "-c",
  [
    "import gi, hashlib",
    'gi.require_version("Gdk", "3.0"); gi.require_version("Gtk", "3.0")',
    "from gi.repository import Gdk, Gtk",
    'text = (Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "").encode()',
    'print(len(text), hashlib.sha256(text).hexdigest(), end="")',
  ].join("\n"),
];

test("Copy logs puts every line on the clipboard, however large", async () => {
  await app.waitFor(() => window.__corvaneBench.appStore.get().logs.some((line) => line.startsWith("fake engine: big line 6 ")), {
    what: "the engine's large lines",
    limitMs: 120_000,
  });
  await app.driver.findElement(By.xpath('//button[normalize-space(.)="Activity & logs"]')).click();
  const button = await app.driver.findElement(By.xpath('//button[normalize-space(.)="Copy logs"]'));
  // What the page holds when the user clicks, as UTF-8: its size and SHA-256.
  const expected = await app.value(async () => {
    const bytes = new TextEncoder().encode(window.__corvaneBench.appStore.get().logs.join("\n"));
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
    return `${bytes.length} ${[...digest].map((byte) => byte.toString(16).padStart(2, "0")).join("")}`;
  });
  assert.ok(Number(expected.split(" ")[0]) > 8 * 1048576, "the logs need several calls to the host");
  // "Copied" shows for a moment only, which a poll of a busy page can miss: the page notes it.
  await app.value(() => {
    const copyButton = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Copy logs");
    window.__copiedShown = false;
    new MutationObserver(() => (window.__copiedShown ||= copyButton.hasAttribute("data-copied"))).observe(copyButton, {
      attributeFilter: ["data-copied"],
    });
    return true;
  });
  await button.click();
  await app.waitFor(() => window.__copiedShown || document.querySelector(".error-banner"), { what: "Copied", limitMs: 120_000 });
  assert.equal(await app.value(() => document.querySelector(".error-banner")?.textContent ?? null), null);
  const { stdout } = await desktop.exec("/usr/bin/python3", READ_CLIPBOARD);
  assert.equal(stdout, expected);
});
