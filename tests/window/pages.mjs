// The connected client's pages and dialog as the window tests walk them: each page by its
// navigation button (or the dialog by its opener), filled before it is measured, and the two
// appearances and window sizes the tests look at.
import { By } from "selenium-webdriver";

export const PAGES = [
  { page: "Overview" },
  { page: "Chat" },
  { page: "Connection" },
  { page: "Messaging", ready: () => document.querySelector(".messaging-card") },
  { page: "Scheduled jobs", ready: () => document.querySelector("article.resource") },
  { page: "MCP servers", ready: () => document.querySelector("article.resource") },
  { page: "Activity & logs" },
  { page: "Settings dialog", open: "Settings & providers", ready: () => document.querySelector('[role="dialog"] select option') },
];

export const THEMES = ["Light", "Dark"];
export const SIZES = [
  { width: 900, height: 650 },
  { width: 1400, height: 900 },
];

/** Shows ENTRY of PAGES in APP and waits until it is filled. */
export async function show(app, { page, open, ready }) {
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

/** Closes what `show` opened, if it was the dialog. */
export async function leave(app, { open }) {
  if (!open) return;
  await app.value(() => document.querySelector('button[aria-label="Close settings"]').click());
  await app.waitFor(() => !document.querySelector('[role="dialog"]'), { what: "the dialog closed" });
}

/** Picks THEME ("Light" or "Dark") in the appearance picker. */
export async function setTheme(app, theme) {
  await app.value((_, theme) => document.querySelector(`button[aria-label="${theme} appearance"]`).click(), theme);
  await app.waitFor((_, theme) => document.documentElement.dataset.theme === theme.toLowerCase(), { args: [theme], what: theme });
}

/** Resizes the window and waits until the page has the new width. */
export async function setSize(app, { width, height }) {
  await app.driver.manage().window().setRect({ width, height });
  await app.waitFor((_, width) => Math.abs(window.innerWidth - width) <= 2, { args: [width], what: `${width} px wide` });
}
