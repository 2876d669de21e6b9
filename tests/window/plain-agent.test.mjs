// The client against an agent that is not the Corvane engine: the fake engine's plain ACP agent
// switches, one row each and all at once. Every row connects, runs a turn, refreshes and runs a
// second turn; nothing may get stuck or show a protocol error, and nothing may be left running.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { fakeEngineWorkspace, startDesktop, until } from "./harness.mjs";

const ROWS = [
  { scenario: "no-list", localList: true },
  { scenario: "no-load", cannotReopen: true },
  { scenario: "no-extensions", notOffered: true },
  { scenario: "auth-required", signIn: true },
  { scenario: "config-options", configModel: true },
  { scenario: "reused-tool-ids", reusedTools: true },
  {
    scenario: "plain-agent",
    localList: true,
    cannotReopen: true,
    notOffered: true,
    signIn: true,
    configModel: true,
    reusedTools: true,
    agentName: "Plain Agent 1.2.3",
  },
];

let desktop;

before(async () => {
  desktop = await startDesktop();
});

after(async () => {
  await desktop?.stop();
});

// Page functions: they run in the page and can use only their arguments.
// After a sign-in the card goes before the conversation is open, and a prompt sent then is not
// taken: New chat is enabled only once the chat takes one.
const chatIdle = () =>
  document.querySelector("button.send") !== null &&
  document.querySelector("button.new-chat")?.disabled === false &&
  document.querySelector(".working") === null &&
  document.querySelector(".agent-sign-in") === null &&
  document.querySelector(".chat-header .connection")?.textContent === "Connected";

const pageState = () => ({
  banner: document.querySelector(".error-banner")?.textContent ?? null,
  notice: document.querySelector(".notice-banner")?.textContent ?? null,
  connection: document.querySelector(".companion-nav .connection")?.textContent,
  entries: [...document.querySelectorAll(".history-item")].map((item) => ({
    text: item.textContent,
    disabled: item.disabled,
  })),
  replies: [...document.querySelectorAll(".message.assistant")].map((reply) => reply.textContent),
  tools: [...document.querySelectorAll(".activity summary")].filter((s) => s.textContent.startsWith("Read README.md")).length,
  transcript: [...document.querySelectorAll(".message, .activity")].map((entry) => entry.textContent.slice(0, 60)),
  model: document.querySelector(".model-button")?.textContent ?? null,
  modelDisabled: document.querySelector(".model-button")?.disabled ?? null,
});

async function launch(scenario, log) {
  const { profile } = fakeEngineWorkspace(desktop);
  const app = await desktop.launch({ program: "corvane-desktop", profile, env: { FAKE_ENGINE_SCENARIO: scenario, FAKE_ENGINE_LOG: log } });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected",
  });
  return app;
}

/** The sign-in card: a failing method shows the agent's text and keeps the focus; then signs in by keyboard. */
async function signIn(app, log, { failFirst }) {
  await app.waitFor(() => document.querySelector(".agent-sign-in") !== null, { what: "sign-in card" });
  const methods = await app.value(() =>
    [...document.querySelectorAll(".auth-methods li")].map((item) => [
      item.querySelector("button").textContent,
      item.querySelector("small")?.textContent,
    ]),
  );
  assert.deepEqual(methods, [
    ["Agent login", "Sign in with the agent's own account."],
    ["API key", "Use the key in PLAIN_AGENT_API_KEY."],
  ]);
  if (failFirst) {
    await app.clickButton("API key", "//section[contains(@class,'agent-sign-in')]");
    await app.waitFor(() => document.querySelector(".agent-sign-in .error") !== null, { what: "sign-in failure" });
    const failure = await app.value(() => ({
      text: document.querySelector(".agent-sign-in .error").textContent,
      focused: document.activeElement?.textContent,
    }));
    assert.deepEqual(failure, { text: "No API key is set. PLAIN_AGENT_API_KEY is empty.", focused: "API key" });
    // The card stays usable from the keyboard: Enter tries the same method again.
    await app.driver.actions().sendKeys(Key.ENTER).perform();
    await until(() => authenticateCalls(log).length === 2, "second authenticate");
    await app.waitFor(() => document.querySelector(".agent-sign-in [role=status]") === null, { what: "second attempt over" });
    assert.equal(await app.value(() => document.activeElement?.textContent), "API key");
  }
  await app.clickButton("Agent login", "//section[contains(@class,'agent-sign-in')]");
  await app.waitFor(() => document.querySelector(".agent-sign-in") === null, { what: "signed in" });
}

/** The method ids of the `authenticate` requests the engine received, in order. */
function authenticateCalls(log) {
  if (!fs.existsSync(log)) return [];
  return fs
    .readFileSync(log, "utf8")
    .split("\n")
    .filter((line) => line.includes('"authenticate"'))
    .map((line) => JSON.parse(line))
    .filter((event) => event.event === "message" && event.method === "authenticate")
    .map((event) => event.params.methodId);
}

async function turn(app, text) {
  await app.waitFor(chatIdle, { what: `idle before "${text}"` });
  const box = await app.driver.findElement(By.css(".composer textarea"));
  await box.sendKeys(text);
  await box.sendKeys(Key.ENTER);
  await app.waitFor((host, expected) => [...document.querySelectorAll(".message.assistant")].some((reply) => reply.textContent.includes(expected)), {
    what: `reply to "${text}"`,
    args: [`Echo: ${text}`],
    limitMs: 15_000,
  });
  await app.waitFor(chatIdle, { what: `idle after "${text}"` });
}

for (const row of ROWS) {
  test(`a plain agent with ${row.scenario}: connect, a turn, Refresh, a second turn`, async () => {
    const log = path.join(desktop.root, `engine-${row.scenario}.log`);
    const app = await launch(row.scenario, log);
    try {
      await app.clickButton("Chat");
      if (row.signIn) await signIn(app, log, { failFirst: true });
      try {
        await turn(app, "first turn");
      } catch (error) {
        await app.screenshot(`plain-agent-${row.scenario}`);
        throw error;
      }

      if (row.reusedTools) {
        // The same tool call id in a second turn of one conversation: a card and a reply of its own.
        await turn(app, "again");
        const page = await app.value(pageState);
        assert.equal(page.tools, 2, `one tool card per turn: ${JSON.stringify(page.transcript)}`);
        const last = page.replies.at(-1);
        assert.ok(last.includes("Echo: again") && !last.includes("first turn"), last);
      }

      await app.clickButton("Refresh", "//header");
      await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
        what: "reconnected",
      });
      if (row.signIn) await signIn(app, log, { failFirst: false });
      await turn(app, "second turn");
      if (row.signIn) assert.deepEqual(authenticateCalls(log), ["api-key", "api-key", "agent-login", "agent-login"]);

      const page = await app.value(pageState);
      assert.equal(page.banner, null, "no failure shown");
      assert.equal(page.connection, "Connected");
      if (row.cannotReopen) {
        assert.equal(page.notice, "This agent cannot reopen your last conversation, so a new one was started.");
        assert.ok(page.entries.length > 0, "the earlier conversation is listed");
        assert.ok(
          page.entries.every((entry) => entry.disabled && entry.text.endsWith("This agent cannot reopen it.")),
          JSON.stringify(page.entries),
        );
      } else {
        assert.equal(page.notice, null);
      }
      if (row.localList) assert.equal(page.entries.length, row.cannotReopen ? 2 : 1, "the conversations started here");
      if (row.configModel) {
        // A model given as a config option shows by its name.
        assert.equal(page.model, "Fake Large");
        assert.equal(page.modelDisabled, false);
      }

      if (row.notOffered) {
        await app.clickButton("MCP servers");
        await app.waitFor(() => document.querySelector(".workspace-management .not-offered") !== null, { what: "not offered" });
        const mcp = await app.value(() => ({
          notes: [...document.querySelectorAll(".workspace-management .not-offered")].map((note) => note.textContent),
          alerts: document.querySelectorAll(".workspace-management [role=alert]").length,
        }));
        assert.ok(mcp.notes.includes("The connected engine does not offer MCP server management."), JSON.stringify(mcp));
        assert.equal(mcp.alerts, 0);
      }
      if (row.agentName) {
        await app.clickButton("Overview");
        const overview = await app.value(() => document.querySelector(".status-card p")?.textContent);
        assert.equal(overview, `Connected to ${row.agentName} over native ACP`);
      }
    } finally {
      await app.quitFromPage();
      assert.deepEqual(await app.leftovers(), [], "what the client left behind");
      await app.quit();
    }
  });
}
