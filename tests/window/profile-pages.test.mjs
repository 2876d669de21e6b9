// The profile pages in the real window against the fake engine's dashboard API: MCP servers with
// the Bittensor card, scheduled jobs and messaging, changed through the page as a person would;
// the pages with data and empty, light and dark, as screenshots; hostile answers shown as text.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { By, Key, until as driverUntil } from "selenium-webdriver";
import { fakeEngineWorkspace, processAlive, startDesktop, until } from "./harness.mjs";

let desktop;
before(async () => {
  desktop = await startDesktop();
});
after(async () => {
  await desktop?.stop();
});

/** Starts the client with a workspace whose installation is the fake engine; waits until connected. */
async function launchConnected(env = {}) {
  const { profile } = fakeEngineWorkspace(desktop);
  const log = path.join(profile.home, "engine.log");
  const app = await desktop.launch({ profile, env: { FAKE_ENGINE_LOG: log, ...env } });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected to the engine",
  });
  const records = () =>
    fs
      .readFileSync(log, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  await app.value(installHelpers);
  const enginePid = records().find((entry) => entry.event === "start" && entry.command === "acp").pid;
  /** The dashboard calls the page made so far: { method, path, body }. */
  const workspaceCalls = () =>
    records()
      .filter((entry) => entry.event === "message" && entry.method === "_corvane/workspace")
      .map((entry) => entry.params);
  return { app, enginePid, workspaceCalls };
}

/** Quits through the footer and checks that neither the client nor its engine is left running. */
async function quitAndCheck({ app, enginePid }) {
  const clientPid = app.pid;
  // The process may end before the click is answered.
  await app.driver
    .findElement(By.css(".quit-button"))
    .click()
    .catch(() => {});
  await until(() => !processAlive(clientPid), "the client's exit");
  await until(() => !processAlive(enginePid), "the engine's end");
  await app.quit();
}

const xpathText = (text) => `"${text}"`;

async function clickButton(app, label, within = "") {
  const xpath = `${within}//button[normalize-space(.)=${xpathText(label)} or @aria-label=${xpathText(label)}]`;
  const button = await app.driver.wait(driverUntil.elementLocated(By.xpath(xpath)), 30_000, `button ${label}`);
  await app.driver.wait(driverUntil.elementIsEnabled(button), 30_000, `button ${label} enabled`);
  await button.click();
}

async function openPage(app, label) {
  await clickButton(app, label, "//nav");
  await app.waitFor((_, label) => document.querySelector(".page-heading h1")?.textContent === label, {
    what: `${label} page`,
    args: [label],
  });
}

/** Types into the field labelled LABEL (its label text begins with it) inside SCOPE (a CSS selector). */
async function typeInto(app, label, text, scope = "form") {
  // The form may still be on its way in after the click that opened it.
  const field = await app.driver.wait(
    driverUntil.elementLocated(
      By.xpath(`//${scope}//label[starts-with(normalize-space(.), ${xpathText(label)})]//*[self::input or self::textarea][1]`),
    ),
    30_000,
    `field ${label}`,
  );
  // As a person would: select what is there and type over it (a programmatic clear bypasses React).
  await field.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
  await field.sendKeys(text);
}

// Installed in the page once: page functions cannot share code otherwise.
function installHelpers() {
  window.__item = (title) => [...document.querySelectorAll("article.resource")].find((a) => a.querySelector("h2").textContent === title);
  window.__card = (name) => [...document.querySelectorAll(".messaging-card")].find((a) => a.querySelector("h2").textContent === name);
}
const headings = () => [...document.querySelectorAll("article.resource h2")].map((h) => h.textContent);

/** Light and dark pictures of the current page; the buttons fade, so wait for them to settle. */
async function screenshots(app, name) {
  for (const theme of ["light", "dark"]) {
    await app.driver.findElement(By.css(`button[aria-label="${theme === "light" ? "Light" : "Dark"} appearance"]`)).click();
    await app.waitFor((_, theme) => document.documentElement.dataset.theme === theme, { args: [theme], what: theme });
    await app.value(() => {
      document.querySelector(".page-content").scrollTop = 0;
    });
    await new Promise((resolve) => setTimeout(resolve, 400));
    await app.screenshot(`profile-${name}-${theme}`);
  }
}

describe("with the engine's profile", () => {
  let session;
  before(async () => {
    session = await launchConnected();
  });
  after(async () => {
    if (session) await quitAndCheck(session);
  });

  test("MCP servers: connect Bittensor, add a remote and a local server, toggle one named with a space and a slash", async () => {
    const { app, workspaceCalls } = session;
    await openPage(app, "MCP servers");
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 2, { what: "the server list" });

    await clickButton(app, "Connect Bittensor MCP");
    await app.waitFor(() => document.querySelector(".bittensor-card h2")?.textContent === "Bittensor MCP · connected", {
      what: "Bittensor connected",
    });

    await clickButton(app, "Add server");
    await typeInto(app, "Name", "team docs/v2");
    await typeInto(app, "Server URL", "https://example.invalid/team");
    await typeInto(app, "Bearer token (optional)", "  secret-token  ");
    await clickButton(app, "Save");
    await app.waitFor(() => document.querySelector("form") === null && document.body.textContent.includes("team docs/v2"), {
      what: "the remote server listed",
    });

    await clickButton(app, "Add server");
    const type = await app.driver.findElement(By.css("form select"));
    await type.findElement(By.css('option[value="command"]')).click();
    await typeInto(app, "Name", "local tools");
    await typeInto(app, "Command", "run-tools");
    // The driver types a line feed as nothing: Enter starts each new line.
    await typeInto(app, "Arguments (one per line)", ["--fast", "", "  --quiet "].join(Key.ENTER));
    await clickButton(app, "Save");
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 4, { what: "the local server listed" });

    await clickButton(app, "Enabled — Disable team docs/v2");
    await app.waitFor((_, title) => window.__item(title)?.querySelector("button").getAttribute("aria-label") === "Disabled — Enable team docs/v2", {
      what: "the server disabled",
      args: ["team docs/v2"],
    });

    const changes = workspaceCalls().filter((call) => call.method !== "GET");
    assert.deepEqual(changes, [
      { path: "/api/mcp/bittensor/connect", method: "POST", body: { label: "Corvane", replace: false } },
      {
        path: "/api/mcp/servers",
        method: "POST",
        body: { name: "team docs/v2", url: "https://example.invalid/team", auth: "header", bearer_token: "secret-token" },
      },
      { path: "/api/mcp/servers", method: "POST", body: { name: "local tools", command: "run-tools", args: ["--fast", "--quiet"] } },
      { path: "/api/mcp/servers/team%20docs%2Fv2/enabled", method: "PUT", body: { name: "team docs/v2", enabled: false } },
    ]);
    assert.deepEqual(await app.value(headings), ["files", "web search", "team docs/v2", "local tools"]);
    assert.deepEqual(
      await app.value(() =>
        [...document.querySelectorAll("article.resource")].map((a) => [a.querySelector("p").textContent, a.querySelector("button").textContent]),
      ),
      [
        ["Reads workspace files", "Enabled"],
        ["Searches the web", "Disabled"],
        ["https://example.invalid/team", "Disabled"],
        ["run-tools --fast --quiet", "Enabled"],
      ],
    );

    const search = await app.driver.findElement(By.css('input[aria-label="Search MCP servers"]'));
    await search.sendKeys("TEAM");
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 1, { what: "the search" });
    await search.sendKeys(Key.chord(Key.CONTROL, "a"), Key.BACK_SPACE);
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 4, { what: "the search cleared" });
    await screenshots(app, "mcp");
  });

  test("Scheduled jobs: add a job, pause and resume it", async () => {
    const { app, workspaceCalls } = session;
    await openPage(app, "Scheduled jobs");
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 2, { what: "the job list" });
    const before = workspaceCalls().length;

    await clickButton(app, "Add job");
    // The page's own form validation: an empty name blocks the save.
    await clickButton(app, "Save");
    await typeInto(app, "Prompt", "Summarise the night's <b>logs</b>");
    await typeInto(app, "Name", "nightly");
    await clickButton(app, "Save");
    await app.waitFor(() => document.querySelectorAll("article.resource").length === 3, { what: "the job listed" });
    const line = (_, title) => window.__item(title)?.querySelector("small").textContent;
    assert.equal(await app.value(line, "nightly"), "0 9 * * * · Scheduled");
    assert.equal(await app.value(line, "weekly-clean"), '{"every":"week"} · Paused');

    await clickButton(app, "Pause", `//article[.//h2[.="nightly"]]`);
    await app.waitFor((_, title) => window.__item(title)?.querySelector("button").textContent === "Resume", { what: "paused", args: ["nightly"] });
    assert.equal(await app.value(line, "nightly"), "0 9 * * * · Paused");
    await clickButton(app, "Resume", `//article[.//h2[.="nightly"]]`);
    await app.waitFor(
      (_, title) => window.__item(title)?.querySelector("button").textContent === "Pause" && !window.__item(title).querySelector("button").disabled,
      {
        what: "resumed",
        args: ["nightly"],
      },
    );

    assert.deepEqual(
      workspaceCalls()
        .slice(before)
        .filter((call) => call.method !== "GET"),
      [
        {
          path: "/api/cron/jobs",
          method: "POST",
          body: { name: "nightly", prompt: "Summarise the night's <b>logs</b>", schedule: "0 9 * * *", deliver: "local" },
        },
        { path: "/api/cron/jobs/nightly/pause", method: "POST" },
        { path: "/api/cron/jobs/nightly/resume", method: "POST" },
      ],
    );
    assert.equal(await app.value(() => document.querySelector("article.resource b")), null);
    await screenshots(app, "cron");
  });

  test("Messaging: save and enable a platform, restart the gateway, disable it", async () => {
    const { app, workspaceCalls } = session;
    await openPage(app, "Messaging");
    await app.waitFor(() => document.querySelectorAll(".messaging-card").length === 2, { what: "the platforms" });
    const card = (_, name) => {
      const article = window.__card(name);
      return (
        article && {
          state: article.querySelector(".eyebrow").textContent,
          buttons: [...article.querySelectorAll("button")].map((b) => b.textContent),
          notice: article.querySelector('[role="status"]')?.textContent ?? "",
          placeholder: article.querySelector("input").placeholder,
        }
      );
    };
    const gateway = () => document.querySelector(".messaging-workspace > .toolbar button:last-child").disabled;
    assert.deepEqual(await app.value(card, "Chat B"), { state: "disabled", buttons: ["Save & enable"], notice: "", placeholder: "CHAT_B_TOKEN" });
    const saves = () => workspaceCalls().filter((call) => call.method === "PUT" && call.path.startsWith("/api/messaging/")).length;

    // A required field left empty blocks "Save & enable".
    await clickButton(app, "Save & enable", `//article[.//h2[.="Chat B"]]`);
    await typeInto(app, "Access token", "token-b", `article[.//h2[.="Chat B"]]`);
    assert.equal(saves(), 0);
    await clickButton(app, "Save & enable", `//article[.//h2[.="Chat B"]]`);
    await app.waitFor((_, name) => window.__card(name)?.querySelector(".eyebrow").textContent === "waiting for gateway", {
      what: "Chat B waiting for the gateway",
      args: ["Chat B"],
    });
    assert.deepEqual(await app.value(card, "Chat B"), {
      state: "waiting for gateway",
      buttons: ["Save & enable", "Disable"],
      notice: "Saved. Start or restart the gateway to apply changes.",
      placeholder: "Saved — leave blank to keep",
    });
    assert.equal(await app.value(gateway), false);

    await clickButton(app, "Start / restart gateway");
    await app.waitFor(
      () => document.querySelector(".messaging-workspace > p[role=status]")?.textContent.startsWith("Gateway start/restart requested."),
      {
        what: "the restart notice",
      },
    );
    await app.waitFor((_, name) => window.__card(name)?.querySelector(".eyebrow").textContent === "connected", {
      what: "Chat B connected",
      args: ["Chat B"],
    });
    await screenshots(app, "messaging");

    await clickButton(app, "Disable", `//article[.//h2[.="Chat B"]]`);
    await app.waitFor(
      (_, name) =>
        window.__card(name)?.querySelector(".eyebrow").textContent === "disabled" && window.__card(name).querySelectorAll("button").length === 1,
      {
        what: "Chat B disabled",
        args: ["Chat B"],
      },
    );

    assert.deepEqual(
      workspaceCalls().filter((call) => call.method !== "GET" && /^\/api\/(messaging|gateway)\//.test(call.path)),
      [
        { path: "/api/messaging/platforms/chat-b", method: "PUT", body: { enabled: true, env: { CHAT_B_TOKEN: "token-b" }, clear_env: [] } },
        { path: "/api/gateway/restart", method: "POST" },
        { path: "/api/messaging/platforms/chat-b", method: "PUT", body: { enabled: false, env: {}, clear_env: [] } },
      ],
    );
  });
});

describe("with an empty profile", () => {
  test("each page says it is empty", async () => {
    const session = await launchConnected({ FAKE_ENGINE_WORKSPACE: "empty" });
    try {
      const { app } = session;
      await openPage(app, "MCP servers");
      await app.waitFor(() => document.querySelector(".empty")?.textContent === "No MCP servers yet. Use Add server above, or run corvane mcp.", {
        what: "no servers",
      });
      assert.match(await app.value(() => document.querySelector(".bittensor-card p").textContent), /^Research the chain/);
      await screenshots(app, "mcp-empty");
      await openPage(app, "Scheduled jobs");
      await app.waitFor(() => document.querySelector(".empty")?.textContent.startsWith("No scheduled jobs yet."), { what: "no jobs" });
      await screenshots(app, "cron-empty");
      await openPage(app, "Messaging");
      await app.waitFor(() => document.querySelector(".messaging-workspace [role=status]") === null, { what: "platforms read" });
      assert.equal(await app.value(() => document.querySelectorAll(".messaging-card").length), 0);
      assert.equal(await app.value(() => document.querySelector(".messaging-workspace > .toolbar button:last-child").disabled), true);
      await screenshots(app, "messaging-empty");
    } finally {
      await quitAndCheck(session);
    }
  });
});

describe("with hostile answers", () => {
  test("engine texts show as text, odd shapes draw, and a non-web link is refused on its card", async () => {
    const session = await launchConnected({ FAKE_ENGINE_WORKSPACE: "hostile" });
    try {
      const { app } = session;
      const MARKUP = '<img src=x onerror="window.__pwned=1"><b>bold</b>';
      const injected = () => ({
        pwned: window.__pwned ?? null,
        elements: document.querySelectorAll(".workspace-management img, .workspace-management b").length,
      });

      await openPage(app, "MCP servers");
      await app.waitFor(() => document.querySelectorAll("article.resource").length === 4, { what: "servers drawn" });
      assert.deepEqual(await app.value(headings), ["files", "web search", "42", ""]);
      assert.equal(await app.value(() => document.querySelectorAll("article.resource p")[2].textContent), MARKUP);
      assert.match(await app.value(() => document.querySelector(".bittensor-card p").textContent), /^Signed in as <img/);
      await app.driver.findElement(By.linkText("Get access")).click();
      await app.waitFor(() => document.querySelector(".bittensor-card .error")?.textContent === "Only HTTP and HTTPS links can be opened.", {
        what: "the refused access link",
      });

      await openPage(app, "Scheduled jobs");
      await app.waitFor(() => document.querySelectorAll("article.resource").length === 3, { what: "jobs drawn" });
      assert.equal(await app.value(() => document.querySelectorAll("article.resource h2")[2].textContent), MARKUP);
      assert.equal(await app.value(() => document.querySelectorAll("article.resource small")[2].textContent), '["0","9"] · Scheduled');

      await openPage(app, "Messaging");
      await app.waitFor(() => document.querySelectorAll(".messaging-card").length === 4, { what: "platforms drawn" });
      const oddCard = (await app.driver.findElements(By.css(".messaging-card")))[2];
      await oddCard.findElement(By.xpath(".//a")).click();
      await app.waitFor(
        () =>
          document.querySelectorAll(".messaging-card")[2].querySelector('[role="alert"]')?.textContent === "Only HTTP and HTTPS links can be opened.",
        {
          what: "the refused instructions link",
        },
      );
      assert.equal(await app.value(() => document.querySelectorAll(".messaging-card")[2].querySelector("input").type), "password");
      assert.deepEqual(await app.value(injected), { pwned: null, elements: 0 });
      assert.equal(await app.value(() => location.href), "corvane://app/index.html");
    } finally {
      await quitAndCheck(session);
    }
  });
});
