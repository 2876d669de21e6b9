// State styles in the real window, for every page in both appearances: an error line is drawn in
// the error colour wherever a page puts one, a hovered primary button (hovered by the driver's
// pointer) keeps a contrast of at least 4.5:1 between its text and its background, and every
// text, at rest, hovered or selected, is readable: 11 px or more, 4.5:1 (3:1 when large). And
// every check box and radio stands beside its own text, at both window sizes.
import assert from "node:assert/strict";
import { test } from "node:test";
import { useConnectedApp } from "./connected-app.mjs";
import { leave, PAGES, setSize, setTheme, show, SIZES, THEMES } from "./pages.mjs";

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
  const shownOpacity = (element) => {
    let opacity = 1;
    for (let node = element; node; node = node.parentElement) opacity *= Number(getComputedStyle(node).opacity);
    return opacity;
  };
  const describe = (element) =>
    [element, element.parentElement, element.parentElement?.parentElement]
      .filter(Boolean)
      .map((node) => node.tagName.toLowerCase() + [...node.classList].map((name) => `.${name}`).join(""))
      .reverse()
      .join(" > ");
  // A disabled control's text is exempt from the contrast rule; a hidden text (a closed
  // disclosure's content among them) is not drawn.
  const EXEMPT =
    'button:disabled, select:disabled, input:disabled, textarea:disabled, [aria-disabled="true"], [hidden], [aria-hidden="true"], option, details:not([open]) > :not(summary), #__window-test-frame';
  window.__measures = {
    /**
     * Every drawn text inside ROOT (the open dialog, else the page) that is under 11 px, or
     * below 4.5:1 against its background (3:1 from 24 px, or from 18.66 px in bold).
     */
    weakTexts(root = document.querySelector('[aria-modal="true"]') ?? document.body) {
      const weak = [];
      const seen = new Set();
      const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        const element = node.parentElement;
        if (!/\S/.test(node.textContent) || !element || seen.has(element)) continue;
        seen.add(element);
        if (element.closest(EXEMPT) || element.getClientRects().length === 0) continue;
        const style = getComputedStyle(element);
        if (style.visibility !== "visible" || shownOpacity(element) === 0) continue;
        const size = parseFloat(style.fontSize);
        const large = size >= 24 || (size >= 18.66 && Number(style.fontWeight) >= 700);
        const ratio = this.contrast(element);
        if (size < 11 || ratio < (large ? 3 : 4.5)) {
          weak.push(`${describe(element)} "${node.textContent.trim().slice(0, 24)}": ${size}px, ${ratio.toFixed(2)}:1`);
        }
      }
      return weak;
    },
    /** The first shown, enabled element for each selector, by index, for hovering. */
    hoverable: (selectors) =>
      selectors.map(
        (selector) =>
          [...document.querySelectorAll(selector)].find(
            (element) => !element.closest(EXEMPT) && !element.disabled && element.getClientRects().length > 0,
          ) ?? null,
      ),
    /** Contrast of the element's text on its background as drawn, its own and its ancestors' opacity included. */
    contrast(element) {
      const style = getComputedStyle(element);
      const base = behind(element);
      const background = over(rgba(style.backgroundColor), base);
      const text = over(rgba(style.color), background);
      const opacity = shownOpacity(element);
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
    /**
     * Every shown check box or radio inside a label (in the open dialog, else the page) that
     * does not stand beside its text: on another line, over it, or stretched across the row.
     */
    strayChoices(root = document.querySelector('[aria-modal="true"]') ?? document.body) {
      const stray = [];
      for (const input of root.querySelectorAll('label input[type="radio"], label input[type="checkbox"]')) {
        const box = input.getBoundingClientRect();
        if (box.width === 0 || input.closest(EXEMPT)) continue;
        // Its own text: the nearest around it, within its label.
        const label = input.closest("label");
        let own = input.parentElement;
        while (own !== label && !/\S/.test(own.textContent)) own = own.parentElement;
        const words = [];
        const walker = document.createTreeWalker(own, NodeFilter.SHOW_TEXT);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
          if (!/\S/.test(node.textContent)) continue;
          const range = document.createRange();
          range.selectNodeContents(node);
          words.push(...range.getClientRects());
        }
        if (words.length === 0) continue;
        const first = words.reduce((top, rect) => (rect.top < top.top ? rect : top));
        const sameLine = box.top < first.bottom && first.top < box.bottom;
        const apart = words.every((rect) => box.right <= rect.left + 1 || rect.right <= box.left + 1);
        if (!sameLine || !apart || box.width > 2 * box.height) {
          stray.push(
            `${describe(input)} "${own.textContent.trim().slice(0, 24)}": ${Math.round(box.width)}x${Math.round(box.height)} at ${Math.round(box.left)},${Math.round(box.top)}, text from ${Math.round(first.left)},${Math.round(first.top)}`,
          );
        }
      }
      return stray;
    },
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

test("error lines and hovered primary buttons on every page, light and dark", async () => {
  const failures = [];
  for (const entry of PAGES) {
    await show(app, entry);
    for (const theme of THEMES) {
      await setTheme(app, theme);
      const { expected, found } = await app.value((_, containers) => window.__measures.errorLines(containers), CONTAINERS);
      assert.ok(found.length > 0, `${entry.page}: no container for an error line`);
      for (const { where, colour } of found) {
        if (colour !== expected) failures.push(`${entry.page} ${theme}: ${where} is ${colour}, not ${expected}`);
      }
      const count = await app.value(() => window.__measures.primaries().length);
      for (let index = 0; index < count; index++) {
        const button = await app.hoverWhenSettled(
          (i) => {
            const b = window.__measures.primaries()[i];
            b?.scrollIntoView({ block: "center" });
            return b;
          },
          { what: `${entry.page} ${theme}: primary button ${index} hovered`, args: [index] },
        );
        const { text, contrast } = await app.driver.executeScript(
          (b) => ({ text: b.textContent.trim(), contrast: window.__measures.contrast(b) }),
          button,
        );
        if (!(contrast >= 4.5)) failures.push(`${entry.page} ${theme}: hovered "${text}" has contrast ${contrast.toFixed(2)}`);
      }
      // The pointer leaves, so the next theme starts unhovered.
      await app.driver.actions().move({ x: 1, y: 1 }).perform();
    }
    await leave(app, entry);
  }
  assert.deepEqual(failures, []);
});

// Every text class that changes its colours on hover, and the places that mark a selection.
const HOVERED = [
  'nav[aria-label="Main navigation"] button:not([aria-current])',
  ".quick-launch",
  ".control",
  ".quiet",
  ".history-item:not(.selected)",
  ".history-item.selected",
  ".recent-list button",
  ".engine-option",
  ".release-notice > button",
  ".workspace-management button:not(.primary)",
];

test("every text is at least 11 px and 4.5:1 on its background, also hovered and selected, light and dark", async () => {
  const failures = [];
  // Colours measured as they end up: no transitions between the states.
  await app.value(() => {
    const still = new CSSStyleSheet();
    still.replaceSync("*, *::before, *::after { transition: none !important; }");
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, still];
  });
  // A conversation open, so the list has a selected entry.
  await show(
    app,
    PAGES.find((entry) => entry.page === "Chat"),
  );
  await app.value(() => document.querySelector(".history-item")?.click());
  await app.waitFor(() => document.querySelector(".history-item.selected"), { what: "a conversation selected" });
  for (const entry of PAGES) {
    await show(app, entry);
    for (const theme of THEMES) {
      await setTheme(app, theme);
      await app.driver.actions().move({ x: 1, y: 1 }).perform();
      for (const weak of await app.value(() => window.__measures.weakTexts())) failures.push(`${entry.page} ${theme}: ${weak}`);
      for (const [index, selector] of HOVERED.entries()) {
        const element = await app.driver.executeScript(
          (selectors, i) => {
            const found = window.__measures.hoverable(selectors)[i];
            found?.scrollIntoView({ block: "nearest" });
            return found;
          },
          HOVERED,
          index,
        );
        if (!element) continue;
        await app.driver.actions().move({ origin: element }).perform();
        const weak = await app.value(
          (_, selectors, i) => {
            const found = window.__measures.hoverable(selectors)[i];
            return found.matches(":hover") ? window.__measures.weakTexts(found) : [];
          },
          HOVERED,
          index,
        );
        for (const text of weak) failures.push(`${entry.page} ${theme}: hovered ${selector}: ${text}`);
      }
    }
    await leave(app, entry);
  }
  await app.value(() => (document.adoptedStyleSheets = document.adoptedStyleSheets.slice(0, -1)));
  assert.deepEqual(failures, []);
});

test("every check box and radio stands beside its own text, on every page, at both sizes", async () => {
  const failures = [];
  for (const entry of PAGES) {
    await show(app, entry);
    for (const size of SIZES) {
      await setSize(app, size);
      for (const stray of await app.value(() => window.__measures.strayChoices()))
        failures.push(`${entry.page} ${size.width}x${size.height}: ${stray}`);
    }
    await leave(app, entry);
  }
  assert.deepEqual(failures, []);
});
