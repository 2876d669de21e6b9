// The rules checker axe-core in the real web view, on every page and the Settings dialog, also
// with the chat in the middle of a turn, in both appearances and at both window sizes: no
// violation of serious or critical impact, and none of the landmark and heading rules. Each
// state's screenshot is kept in artifacts/window/a11y-*.png to be looked at.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import { test } from "node:test";
import { useConnectedApp } from "./connected-app.mjs";
import { fillComposer } from "./harness.mjs";
import { leave, PAGES, setSize, setTheme, show, SIZES, THEMES } from "./pages.mjs";

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");

// Moderate rules that name a real fault of the page's structure: they count like serious ones.
const STRUCTURE_RULES = new Set([
  "landmark-one-main",
  "landmark-no-duplicate-main",
  "landmark-unique",
  "landmark-complementary-is-top-level",
  "region",
  "heading-order",
  "page-has-heading-one",
]);

let app;
// An update on offer: the release notice has its Update button and release notes.
useConnectedApp(
  async (started) => {
    app = started;
  },
  { env: { FAKE_ENGINE_RELEASE_MODE: "update" } },
);

async function violations() {
  await app.driver.executeScript(axeSource);
  return app.value(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations.map(({ id, impact, nodes }) => ({
      id,
      impact,
      targets: nodes.slice(0, 4).map((node) => `${node.target.join(" ")} ${node.failureSummary?.split("\n")[1]?.trim() ?? ""}`),
    }));
  });
}

// The chat with a turn running: its list is then a scroll area of disabled entries.
const TURN = {
  page: "Chat during a turn",
  async enter() {
    await show(
      app,
      PAGES.find((entry) => entry.page === "Chat"),
    );
    await fillComposer(app, "Keep going @fake:wait");
    await app.value(() => document.querySelector("button.send").click());
    await app.waitFor(() => document.querySelector("button.stop"), { what: "the turn running" });
  },
  async leave() {
    await app.value(() => document.querySelector("button.stop").click());
    await app.waitFor(() => document.querySelector("button.send"), { what: "the turn ended" });
  },
};

// The release notice with its versions panel and notes open.
const RELEASE = {
  page: "Release notes open",
  async enter() {
    await show(
      app,
      PAGES.find((entry) => entry.page === "Overview"),
    );
    await app.value(() => [...document.querySelectorAll(".release-notice button")].find((b) => b.textContent === "Versions & updates").click());
    await app.waitFor(() => document.querySelector(".release-notes"), { what: "the release notes" });
  },
  async leave() {
    await app.value(() => [...document.querySelectorAll(".release-notice button")].find((b) => b.textContent === "Hide versions").click());
  },
};

test("no serious, critical or structural violation on any page or dialog, light and dark, at both sizes", async () => {
  const failures = [];
  const states = [...PAGES.map((entry) => ({ ...entry, enter: () => show(app, entry), leave: () => leave(app, entry) })), TURN, RELEASE];
  for (const state of states) {
    await state.enter();
    for (const size of SIZES) {
      await setSize(app, size);
      for (const theme of THEMES) {
        await setTheme(app, theme);
        await app.screenshot(`a11y-${state.page.replace(/\W+/g, "-")}-${size.width}-${theme}`.toLowerCase());
        for (const { id, impact, targets } of await violations()) {
          if (impact === "serious" || impact === "critical" || STRUCTURE_RULES.has(id)) {
            failures.push(`${state.page} ${size.width}x${size.height} ${theme}: ${id} (${impact}) at ${targets.join(" | ")}`);
          }
        }
      }
    }
    await state.leave();
  }
  assert.deepEqual(failures, []);
});
