// The client against a real third-party ACP agent from npm (a dev dependency of these tests),
// offline: it wants a sign-in before it opens a conversation, and every method fails without a
// network or a key. The client lists its methods, sends `authenticate`, shows the agent's text,
// keeps the card usable, and leaves nothing running after Quit.
import assert from "node:assert/strict";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { quitAndStop, startDesktop } from "./harness.mjs";

const require = createRequire(import.meta.url);
const AGENT = path.join(path.dirname(require.resolve("@zed-industries/codex-acp-linux-x64/package.json")), "bin", "codex-acp");

let desktop;
let app;
let wrapper;

before(async () => {
  desktop = await startDesktop();
  const profile = desktop.createProfile();
  const workspace = path.join(profile.home, "agent-project");
  fs.mkdirSync(workspace, { recursive: true });
  // The client starts its engine with the argument `acp`, which this agent refuses; every other
  // argument (discovery's version probe) reaches the agent as given.
  wrapper = path.join(profile.home, "agent");
  fs.writeFileSync(wrapper, `#!/bin/sh\n[ "$1" = acp ] && shift\nexec '${AGENT}' "$@"\n`, { mode: 0o755 });
  const folder = path.join(profile.config, "ai.corvane.desktop");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "preferences.json"), JSON.stringify({ executable: wrapper, cwd: workspace, closeToTray: false }));
  const env = { CODEX_HOME: path.join(profile.home, "codex-home") };
  fs.mkdirSync(env.CODEX_HOME);
  app = await desktop.launch({ program: "corvane-desktop", profile, env });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected to the agent",
  });
});

after(() => quitAndStop(desktop, app));

test("the agent's sign-in methods are listed, and a failed one shows its text and keeps the card usable", { skip: process.env.CODEX_API_KEY !== undefined && "CODEX_API_KEY is set here" }, async () => {
  await app.driver.findElement(By.xpath('//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".agent-sign-in") !== null, { what: "sign-in card" });
  const methods = await app.value(() => [...document.querySelectorAll(".auth-methods li button")].map((button) => button.textContent));
  assert.ok(methods.includes("Use CODEX_API_KEY"), JSON.stringify(methods));
  assert.ok(methods.length >= 2, JSON.stringify(methods));

  await app.driver.findElement(By.xpath('//section[contains(@class,"agent-sign-in")]//button[normalize-space(.)="Use CODEX_API_KEY"]')).click();
  await app.waitFor(() => document.querySelector(".agent-sign-in .error") !== null, { what: "sign-in failure" });
  const failed = await app.value(() => ({
    text: document.querySelector(".agent-sign-in .error").textContent,
    focused: document.activeElement?.textContent,
    banner: document.querySelector(".error-banner")?.textContent ?? null,
  }));
  assert.match(failed.text, /CODEX_API_KEY/, "the agent's own words");
  assert.equal(failed.focused, "Use CODEX_API_KEY");
  assert.equal(failed.banner, null);

  // Still usable from the keyboard: Enter asks again, and the card stays with its text.
  await app.driver.actions().sendKeys(Key.ENTER).perform();
  await app.waitFor(() => document.querySelector(".agent-sign-in [role=status]") === null && document.querySelector(".agent-sign-in .error") !== null, {
    what: "second attempt over",
  });
  assert.equal(await app.value(() => document.activeElement?.textContent), "Use CODEX_API_KEY");

  await app.driver.findElement(By.xpath('//button[normalize-space(.)="Connection"]')).click();
  const details = await app.value(() =>
    [...document.querySelectorAll(".engine-details dt")].map((term) => [term.textContent, term.nextElementSibling.textContent]),
  );
  assert.deepEqual(details.find(([term]) => term === "Agent"), ["Agent", "Codex 0.16.0"]);
  assert.deepEqual(details.find(([term]) => term === "Engine"), ["Engine", wrapper]);
});
