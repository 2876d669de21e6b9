// State styles in the real window, for every page in both appearances: an error line is drawn in
// the error colour wherever a page puts one, and a hovered primary button (hovered by the
// driver's pointer) keeps a contrast of at least 4.5:1 between its text and its background.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By } from "selenium-webdriver";
import { useConnectedApp } from "./connected-app.mjs";

let app;
useConnectedApp(async (started) => {
  app = started;
  await app.value(installMeasures);
});

// Installed in the page once: page functions cannot share code otherwise.
function installMeasures() {
  const rgba = (text) => {
    const [r, g, b, a = 1] = text.match(/[\d.]+/g).map(Number);
    return [r, g, b, a];
  };
  const over = ([r, g, b, a], [R, G, B]) => [r * a + R * (1 - a), g * a + G * (1 - a), b * a + B * (1 - a), 1];
  /** The opaque colour behind an element: its ancestors' backgrounds laid over each other. */
  const behind = (element) => {
    const layers = [];
    for (let node = element.parentElement; node; node = node.parentElement) layers.push(rgba(getComputedStyle(node).backgroundColor));
    let colour = [255, 255, 255, 1];
    for (const layer of layers.reverse()) colour = over(layer, colour);
    return colour;
  };
  const luminance = ([r, g, b]) => {
    const channel = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  };
  window.__measures = {
    /** Contrast of the element's text on its background as drawn, its opacity included. */
    contrast(element) {
      const style = getComputedStyle(element);
      const base = behind(element);
      const background = over(rgba(style.backgroundColor), base);
      const text = over(rgba(style.color), background);
      const opacity = Number(style.opacity);
      const [shownText, shownBackground] = [over([...text.slice(0, 3), opacity], base), over([...background.slice(0, 3), opacity], base)];
      const [light, dark] = [luminance(shownText), luminance(shownBackground)].sort((a, b) => b - a);
      return (light + 0.05) / (dark + 0.05);
    },
    /** The error colour as the theme defines it, and an error line's colour in every container on the page. */
    errorLines(containers) {
      const reference = document.createElement("span");
      reference.style.color = "var(--error)";
      document.body.append(reference);
      const expected = getComputedStyle(reference).color;
      reference.remove();
      const found = [];
      for (const selector of containers) {
        for (const container of document.querySelectorAll(selector)) {
          if (container.getClientRects().length === 0) continue;
          for (const kind of ["error", "inline-error"]) {
            const line = document.createElement("p");
            line.className = kind;
            line.textContent = "Probe error";
            container.append(line);
            found.push({ where: `${selector} > p.${kind}`, colour: getComputedStyle(line).color });
            line.remove();
          }
        }
      }
      return { expected, found };
    },
    primaries: () =>
      [...document.querySelectorAll("button.primary")].filter((b) => !b.disabled && b.getClientRects().length > 0 && !b.closest("[hidden]")),
  };
}

// Where the pages put their error lines.
const CONTAINERS = [
  ".setup-card",
  ".connection-advanced",
  ".release-notice",
  ".workspace-management",
  ".workspace-management .settings-panel",
  ".workspace-management .resource",
  ".messaging-card",
  ".account-sign-in",
  ".modal",
  ".page-content",
];

const PAGES = [
  { page: "Overview" },
  { page: "Chat" },
  { page: "Connection" },
  { page: "Messaging", ready: () => document.querySelector(".messaging-card") },
  { page: "Scheduled jobs", ready: () => document.querySelector("article.resource") },
  { page: "MCP servers", ready: () => document.querySelector("article.resource") },
  { page: "Activity & logs" },
  { page: "Settings dialog", open: "Settings & providers", ready: () => document.querySelector('[role="dialog"] select option') },
];

async function show({ page, open, ready }) {
  if (open) {
    await app.driver.findElement(By.xpath(`//button[normalize-space(.)="${open}"]`)).click();
    await app.waitFor(() => document.querySelector('[role="dialog"]'), { what: "the dialog" });
  } else {
    await app.driver.findElement(By.xpath(`//nav//button[normalize-space(.)="${page}"]`)).click();
    await app.waitFor((_, page) => document.querySelector('nav button[aria-current="page"]')?.textContent.trim() === page, {
      what: page,
      args: [page],
    });
  }
  if (ready) await app.waitFor(ready, { what: `${page} filled` });
}

async function setTheme(theme) {
  await app.value((_, theme) => document.querySelector(`button[aria-label="${theme} appearance"]`).click(), theme);
  await app.waitFor((_, theme) => document.documentElement.dataset.theme === theme.toLowerCase(), { args: [theme], what: theme });
}

test("error lines and hovered primary buttons on every page, light and dark", async () => {
  const failures = [];
  for (const entry of PAGES) {
    await show(entry);
    for (const theme of ["Light", "Dark"]) {
      await setTheme(theme);
      const { expected, found } = await app.value((_, containers) => window.__measures.errorLines(containers), CONTAINERS);
      assert.ok(found.length > 0, `${entry.page}: no container for an error line`);
      for (const { where, colour } of found) {
        if (colour !== expected) failures.push(`${entry.page} ${theme}: ${where} is ${colour}, not ${expected}`);
      }
      const count = await app.value(() => window.__measures.primaries().length);
      for (let index = 0; index < count; index++) {
        const button = await app.driver.executeScript((i) => {
          const b = window.__measures.primaries()[i];
          b.scrollIntoView({ block: "center" });
          return b;
        }, index);
        await app.driver.actions().move({ origin: button }).perform();
        await app.waitFor((_, i) => {
          const b = window.__measures.primaries()[i];
          return b.matches(":hover") && b.getAnimations().length === 0;
        }, { what: "the hover settled", args: [index] });
        const { text, contrast } = await app.value((_, i) => {
          const b = window.__measures.primaries()[i];
          return { text: b.textContent.trim(), contrast: window.__measures.contrast(b) };
        }, index);
        if (!(contrast >= 4.5)) failures.push(`${entry.page} ${theme}: hovered "${text}" has contrast ${contrast.toFixed(2)}`);
      }
      // The pointer leaves, so the next theme starts unhovered.
      await app.driver.actions().move({ x: 1, y: 1 }).perform();
    }
    if (entry.open) {
      await app.value(() => document.querySelector('button[aria-label="Close settings"]').click());
      await app.waitFor(() => !document.querySelector('[role="dialog"]'), { what: "the dialog closed" });
    }
  }
  assert.deepEqual(failures, []);
});
