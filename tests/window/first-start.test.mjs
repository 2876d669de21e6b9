// A first start in the real window, as a person makes it: no preferences, the Overview leads to
// the Connection page (where the installation guide cannot open: no browser is set up),
// discovery finds the engine in the chosen workspace, Save & connect, and the chat works. Then the release notice offers the engine's update; Update and Restart bring
// the client back with the same conversation and the same composer text.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";

const FAKE_ENGINE = path.join(repoRoot, "tests", "fake-engine", "corvane");

let desktop;
let app;
let profile;
let workspace;
let engineLog;
let engineWrapper;

const text = (_host, selector) => document.querySelector(selector)?.textContent ?? null;

/** Pictures of the page in both appearances, as artifacts/window/NAME-light.png and -dark.png. */
async function screenshots(name) {
  for (const appearance of ["light", "dark"]) {
    await app.driver.findElement(By.css(`button[aria-label="${appearance === "light" ? "Light" : "Dark"} appearance"]`)).click();
    // Buttons fade to their new colours over 0.14 s.
    await new Promise((resolve) => setTimeout(resolve, 400));
    await app.screenshot(`${name}-${appearance}`);
  }
}

function engineRecords() {
  if (!fs.existsSync(engineLog)) return [];
  return fs
    .readFileSync(engineLog, "utf8")
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}

const engineStarts = () => engineRecords().filter((entry) => entry.event === "start" && entry.command === "acp");

/** The session id of every request with METHOD that the engines received, in order. */
const sessionsOf = (method) =>
  engineRecords()
    .filter((entry) => entry.event === "message" && entry.method === method)
    .map((entry) => entry.params.sessionId);

before(async () => {
  desktop = await startDesktop();
  profile = desktop.createProfile();
  // Spaces, quotes and a non-ASCII letter: shown and saved unchanged.
  workspace = path.join(profile.home, 'Subnet "α" project');
  fs.mkdirSync(path.join(workspace, ".venv", "bin"), { recursive: true });
  engineWrapper = path.join(workspace, ".venv", "bin", "corvane");
  fs.writeFileSync(engineWrapper, `#!/bin/sh\nexec '${FAKE_ENGINE}' "$@"\n`, { mode: 0o755 });
  engineLog = path.join(profile.home, "engine.log");
  // A machine without a browser: xdg-open finds nothing to open links with, and says so only
  // through its exit code.
  const tools = path.join(profile.home, "tools");
  fs.mkdirSync(tools);
  fs.writeFileSync(path.join(tools, "xdg-open"), "#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n", { mode: 0o755 });
  app = await desktop.launch({
    profile,
    env: {
      PATH: `${tools}:${process.env.PATH}`,
      FAKE_ENGINE_LOG: engineLog,
      FAKE_ENGINE_SCENARIO: "stderr-chatter",
      FAKE_ENGINE_RELEASE_MODE: "staged",
      FAKE_ENGINE_RELEASE_STATE: path.join(profile.home, "release-state"),
    },
  });
});

after(async () => {
  await desktop?.stop();
});

test("without preferences the Overview leads to the Connection page, which finds the engine and connects", async () => {
  assert.equal(fs.existsSync(path.join(profile.config, "ai.corvane.desktop", "preferences.json")), false);
  await app.waitFor(() => document.querySelector(".health-card h2")?.textContent === "Let’s connect your agent", {
    what: "the Overview's first step",
  });
  await app.waitFor(() => /^No Corvane engine was found on this computer\./.test(document.querySelector(".health-copy p").textContent), {
    what: "discovery finished without an engine",
  });
  assert.equal(await app.value(text, ".release-notice"), null, "no release check without an engine");
  await screenshots("overview");

  await app.clickButton("Set up connection");
  await app.waitFor(() => document.querySelector(".connection-page") !== null, { what: "the Connection page" });
  const none = await app.value(() => ({
    status: document.querySelector(".engine-discovery [role=status]").textContent,
    manualOpen: document.querySelector(".connection-advanced").open,
    tray: document.querySelector(".checkbox-row input").disabled,
  }));
  assert.deepEqual(none, {
    status: "No working engine found. Choose another workspace or browse to an installation below.",
    manualOpen: true,
    tray: true,
  });
  await screenshots("connection-none");

  await app.clickButton("Open installation guide");
  const failure = await app.waitFor(() => document.querySelector(".connection-page .inline-error[role=alert]")?.textContent, {
    what: "the guide's failure shown",
  });
  assert.equal(
    failure,
    "Cannot open browser: no web browser is set up on this computer (xdg-open exited with code 3). " +
      "Open this address in a browser yourself: https://corvane.ai/docs/installation",
  );
  await app.screenshot("connection-no-browser");

  const field = await app.driver.findElement(By.css("#workspace-path"));
  // The field holds the suggestion: typing replaces it all, as a person would.
  await field.click();
  await app.value(() => document.querySelector("#workspace-path").select());
  await field.sendKeys(workspace);
  await field.sendKeys(Key.TAB);
  await app.waitFor(() => document.querySelectorAll(".engine-option").length === 1, { what: "the workspace's engine found" });
  const found = await app.value(() => ({
    path: document.querySelector(".engine-option code").textContent,
    source: document.querySelector(".engine-option small").textContent,
    manualOpen: document.querySelector(".connection-advanced").open,
    workspace: document.querySelector("#workspace-path").value,
  }));
  assert.deepEqual(found, { path: engineWrapper, source: "Workspace installation · Recommended", manualOpen: false, workspace });
  await app.driver.findElement(By.css(".engine-option")).click();
  assert.equal(await app.value(() => document.querySelector(".engine-option input").checked), true);
  await screenshots("connection-engines");

  await app.clickButton("Save & connect");
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected to the engine",
  });
  const saved = JSON.parse(fs.readFileSync(path.join(profile.config, "ai.corvane.desktop", "preferences.json"), "utf8"));
  assert.deepEqual(saved, { executable: engineWrapper, cwd: workspace, closeToTray: true });
  assert.equal(await app.value(text, ".engine-details dd:nth-of-type(3)"), workspace);

  await app.clickButton("Chat");
  const box = await app.driver.findElement(By.css(".composer textarea"));
  await box.sendKeys("Hello from the first start", Key.ENTER);
  await app.waitFor(() => /Echo: Hello from the first start/.test(document.querySelector(".message-column")?.textContent ?? ""), {
    what: "the agent's reply",
  });

  // Ready, with conversations listed, in a narrow window.
  await app.clickButton("Overview");
  await app.waitFor(() => document.querySelectorAll(".recent-list button").length === 5, { what: "recent conversations" });
  assert.equal(await app.value(text, ".health-card h2"), "Corvane is ready");
  const rect = await app.driver.manage().window().getRect();
  await app.driver.manage().window().setRect({ width: 760, height: rect.height });
  await screenshots("overview-narrow");
  await app.driver.manage().window().setRect({ width: rect.width, height: rect.height });
});

test("the Activity page shows the engine's output and copies it to the system clipboard", async () => {
  await app.clickButton("Activity & logs");
  const logs = await app.waitFor(
    () =>
      document.querySelector(".activity-page pre")?.textContent.includes("fake engine") && document.querySelector(".activity-page pre").textContent,
    {
      what: "engine output in the log view",
    },
  );
  await screenshots("activity");
  await app.clickButton("Copy logs");
  // The button says so for a moment, and the word is announced.
  assert.deepEqual(
    await app.waitFor(
      () => {
        const button = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Copy logs");
        const said = document.querySelector('.announcer[role="status"]')?.textContent;
        return button.hasAttribute("data-copied") && said === "Copied" && { shown: getComputedStyle(button, "::after").content, said };
      },
      { what: "Copied shown and announced" },
    ),
    { shown: '"Copied"', said: "Copied" },
  );
  const read = [
    "-c",
    'import gi; gi.require_version("Gdk", "3.0"); gi.require_version("Gtk", "3.0"); from gi.repository import Gdk, Gtk; print(Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD).wait_for_text() or "", end="")',
  ];
  const copied = await until(async () => {
    const { stdout } = await desktop.exec("/usr/bin/python3", read);
    return stdout.startsWith(logs.split("\n")[0]) && stdout;
  }, "the logs on the clipboard");
  assert.ok(copied.startsWith(logs), "the clipboard holds the log lines");
  assert.equal(await app.value(text, ".error-banner"), null);
});

test("the release notice offers the update; Update and Restart bring back the conversation and the draft", async () => {
  await app.waitFor(() => document.querySelector(".release-notice > span")?.textContent === "Corvane 0.10.0 · update needs attention", {
    what: "the update in the banner",
  });
  await app.clickButton("Versions & updates");
  assert.equal(await app.value(text, ".release-notice summary"), "What's new in 0.10.0");
  await screenshots("release-notice");

  await app.clickButton("Chat");
  const draft = 'A draft to keep: "α" & <b>more</b>';
  await app.driver.findElement(By.css(".composer textarea")).sendKeys(draft);
  const [promptedSession] = sessionsOf("session/prompt");
  assert.ok(promptedSession);

  await app.clickButton("Update Corvane");
  await app.waitFor(() => [...document.querySelectorAll(".release-notice > button")].some((b) => b.textContent === "Restart Corvane"), {
    what: "the check after the update asks for a restart",
  });
  assert.equal(await app.value(text, ".release-notice > span"), "Corvane 0.10.0 · update needs attention");
  assert.equal(await app.value(text, ".companion-nav .connection"), "Disconnected");
  for (const { pid } of engineStarts()) assert.equal(processAlive(pid), false, `engine ${pid} runs after the update's disconnect`);
  assert.match(await app.value(text, ".release-notice > div"), /Desktop app · 0\.25\.3 · Restart required Restart to finish the update/);

  const oldClient = app.pid;
  // The client goes away under the click, so the driver may report the click as failed.
  await app.clickButton("Restart Corvane").catch(() => {});
  await until(() => !processAlive(oldClient), "the old client's exit");
  await app.followRestart();
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected again after the restart",
  });
  await app.clickButton("Chat");
  const back = await app.waitFor(
    () => {
      const column = document.querySelector(".message-column")?.textContent ?? "";
      return (
        /Earlier answer in/.test(column) && {
          draft: document.querySelector(".composer textarea").value,
          stored: localStorage.getItem("corvane.pendingRestart"),
        }
      );
    },
    { what: "the conversation loaded again" },
  );
  assert.deepEqual(back, { draft, stored: null });
  assert.deepEqual(sessionsOf("session/load"), [promptedSession], "the same conversation was loaded");

  // Quit ends the client and its engine; nothing of this run is left behind.
  const engines = engineStarts().map(({ pid }) => pid);
  await app.clickButton("Quit Corvane").catch(() => {});
  await until(() => !processAlive(app.pid), "the client's exit after Quit Corvane");
  await until(() => engines.every((pid) => !processAlive(pid)), "every engine ended");
});
