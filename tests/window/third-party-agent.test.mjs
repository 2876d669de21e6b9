// The client against a real third-party ACP agent from npm (a dev dependency of these tests),
// chosen as the agent's own command (no wrapper), offline: it wants a sign-in before it opens a
// conversation, and every method fails without a network or a key. The client lists its methods,
// sends `authenticate`, shows the agent's text, keeps the card usable, and leaves nothing running
// after Quit.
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

before(async () => {
  desktop = await startDesktop();
  const profile = desktop.createProfile();
  const workspace = path.join(profile.home, "agent-project");
  fs.mkdirSync(workspace, { recursive: true });
  const folder = path.join(profile.config, "ai.corvane.desktop");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "preferences.json"), JSON.stringify({ executable: null, cwd: workspace, closeToTray: false }));
  // The agent as the Settings save it: its own command, no arguments.
  fs.writeFileSync(path.join(folder, "agent.json"), JSON.stringify({ kind: "command", name: "", command: AGENT, args: [], env: [] }));
  const env = { CODEX_HOME: path.join(profile.home, "codex-home") };
  fs.mkdirSync(env.CODEX_HOME);
  app = await desktop.launch({ program: "corvane-desktop", profile, env });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected to the agent",
  });
});

after(() => quitAndStop(desktop, app));

test(
  "the agent's sign-in methods are listed; its key method asks for the key, which reaches the restarted agent",
  { skip: process.env.CODEX_API_KEY !== undefined && "CODEX_API_KEY is set here" },
  async () => {
    await app.driver.findElement(By.xpath('//button[normalize-space(.)="Chat"]')).click();
    await app.waitFor(() => document.querySelector(".agent-sign-in") !== null, { what: "sign-in card" });
    const methods = await app.value(() =>
      [...document.querySelectorAll(".auth-methods li")].map(
        (item) => item.querySelector("label")?.textContent ?? item.querySelector("button").textContent,
      ),
    );
    assert.deepEqual(methods, ["Login with ChatGPT", "CODEX_API_KEY", "OPENAI_API_KEY"]);

    const key = "sk-fake-codex-key-for-window-tests";
    const field = await app.driver.findElement(By.xpath('//label[normalize-space(.)="CODEX_API_KEY"]/following-sibling::span/input'));
    assert.equal(await field.getAttribute("type"), "password");
    await field.sendKeys(key, Key.ENTER);
    // No Secret Service on this desktop: the client says the key is kept for this session only.
    await app
      .waitFor(() => document.querySelector(".notice-banner")?.textContent.includes("kept for this session only"), {
        what: "the session-only notice",
        limitMs: 90_000,
      })
      .catch(async (error) => {
        await app.screenshot("third-party-agent-key");
        throw error;
      });
    const agents = fs
      .readdirSync("/proc")
      .filter((pid) => /^\d+$/.test(pid))
      .filter((pid) => {
        try {
          return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").startsWith(AGENT);
        } catch {
          return false;
        }
      });
    const environ = (pid) => fs.readFileSync(`/proc/${pid}/environ`, "utf8").split("\0");
    assert.ok(
      agents.some((pid) => environ(pid).includes(`CODEX_API_KEY=${key}`)),
      "the restarted agent has the key",
    );
    // Offline the agent may take its time over the key; while it does, the sign-in can be cancelled.
    const card = await app.value(() => ({
      signing: document.querySelector(".agent-sign-in [role=status]") !== null,
      cancel: [...document.querySelectorAll(".agent-sign-in button")].some((button) => button.textContent === "Cancel"),
    }));
    assert.ok(!card.signing || card.cancel, JSON.stringify(card));

    await app.driver.findElement(By.xpath('//button[normalize-space(.)="Connection"]')).click();
    const details = await app.value(() =>
      [...document.querySelectorAll(".engine-details dt")].map((term) => [term.textContent, term.nextElementSibling.textContent]),
    );
    assert.deepEqual(
      details.find(([term]) => term === "Agent"),
      ["Agent", "Codex 0.16.0"],
    );
    assert.deepEqual(
      details.find(([term]) => term === "Engine"),
      ["Engine", AGENT],
    );
  },
);
