// The connected client's pages and dialog as the window tests walk them: each page by its
// navigation button (or the dialog by its opener), filled before it is measured, the two
// appearances and window sizes the tests look at, and the focus sampled frame by frame.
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

/**
 * Picks THEME ("Light" or "Dark") in the appearance picker, and waits until the colours have
 * finished changing: what is measured or pictured next is the theme, not a blend of the two.
 */
export async function setTheme(app, theme) {
  await app.value((_, theme) => document.querySelector(`button[aria-label="${theme} appearance"]`).click(), theme);
  await app.waitFor(
    (_, theme) =>
      document.documentElement.dataset.theme === theme.toLowerCase() &&
      // (This web engine goes on listing some finished transitions.)
      !document.getAnimations().some((animation) => animation instanceof CSSTransition && animation.playState === "running"),
    { args: [theme], what: `${theme}, with its colours settled` },
  );
}

/** Resizes the window and waits until the page has the new width. */
export async function setSize(app, { width, height }) {
  await app.driver.manage().window().setRect({ width, height });
  await app.waitFor((_, width) => Math.abs(window.innerWidth - width) <= 2, { args: [width], what: `${width} px wide` });
}

/**
 * Runs ACTION (a key press, say) while the page samples the focus every frame, from before it
 * to a second after it; answers the number of frames in which the focus was on the page body.
 */
export async function framesOnBody(app, action) {
  await app.value(() => {
    window.__bodyFrames = 0;
    window.__sampled = false;
    window.__actedAt = undefined;
    const sample = (now) => {
      const active = document.activeElement;
      if (!active || active === document.body) window.__bodyFrames++;
      if (window.__actedAt !== undefined && now > window.__actedAt + 1000) window.__sampled = true;
      else requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await action();
  await app.value(() => (window.__actedAt = performance.now()));
  await app.waitFor(() => window.__sampled, { what: "a second of frames" });
  return app.value(() => window.__bodyFrames);
}
