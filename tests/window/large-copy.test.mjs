// "Copy logs" of engine output far larger than one call to the host: the clipboard holds every
// line, whole and in order, once the button says "Copied".
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { launchBench } from "./bench-tools.mjs";
import { fakeEngineWorkspace, quitAndStop, startDesktop } from "./harness.mjs";

let desktop;
let app;

before(async () => {
  desktop = await startDesktop();
  const { profile } = fakeEngineWorkspace(desktop);
  app = await launchBench(desktop, {
    profile,
    env: { FAKE_ENGINE_SCENARIO: "big-stderr", FAKE_ENGINE_BIG_STDERR_LINES: "6" },
    tools: () => {},
    limitMs: 300_000,
  });
});

after(() => quitAndStop(desktop, app));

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
