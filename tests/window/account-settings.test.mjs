// The account sign-in and the Settings dialog in the real window against the fake engine: a
// signed-out engine gets the sign-in view, the code is approved and the chat opens; the dialog
// switches the model provider by device sign-in and by key, and opens the engine's dashboard.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, test } from "node:test";
import { By } from "selenium-webdriver";
import { processAlive, repoRoot, startDesktop, until } from "./harness.mjs";
import { framesOnBody } from "./pages.mjs";

const FAKE_ENGINE = path.join(repoRoot, "tests", "fake-engine", "corvane");

let desktop;
let app;
let files;

// Page functions: they run in the page and can use only their arguments.
const connected = () => document.querySelector(".companion-nav .connection")?.textContent === "Connected";
const dialogClosed = () => document.querySelector('[role="dialog"]') === null;
const signInShown = () => document.querySelector('section.page-content > section[aria-label="Sign in to Corvane"]') !== null;

/** The fake engine's record: every start and every message it received. */
function engineLog() {
  if (!fs.existsSync(files.log)) return [];
  return fs
    .readFileSync(files.log, "utf8")
    .trim()
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line));
}
const received = (method) => engineLog().filter((entry) => entry.event === "message" && entry.method === method);
const started = (command) => engineLog().filter((entry) => entry.event === "start" && entry.command === command);
const opened = () => (fs.existsSync(files.opened) ? fs.readFileSync(files.opened, "utf8").trim().split("\n") : []);

/** Screenshots in both appearances; the theme attribute is set directly, as the dialog's shade covers the picker. */
async function picture(name) {
  for (const theme of ["light", "dark"]) {
    await app.value((_host, wanted) => {
      document.documentElement.dataset.theme = wanted;
    }, theme);
    await app.waitFor(
      (_host, wanted) => getComputedStyle(document.documentElement).backgroundColor === (wanted === "dark" ? "rgb(0, 0, 0)" : "rgb(255, 255, 255)"),
      { what: `${theme} appearance`, args: [theme] },
    );
    // Buttons fade to their new colours.
    await new Promise((resolve) => setTimeout(resolve, 300));
    await app.screenshot(`${name}-${theme}`);
  }
}

async function openSettings() {
  await app.clickButton("Settings & providers");
  await app.waitFor(() => document.querySelectorAll(".modal select option").length > 0, { what: "providers listed" });
}

const providerChoice = () => {
  const select = document.querySelector(".modal select");
  return { value: select.value, options: [...select.options].map((option) => option.textContent) };
};

before(async () => {
  desktop = await startDesktop();
  const profile = desktop.createProfile();
  const workspace = path.join(profile.home, "subnet-project");
  fs.mkdirSync(path.join(workspace, ".venv", "bin"), { recursive: true });
  fs.symlinkSync(FAKE_ENGINE, path.join(workspace, ".venv", "bin", "corvane"));
  // Links go to a stand-in for the desktop's opener, which records them.
  const bin = path.join(profile.home, "bin");
  fs.mkdirSync(bin);
  files = {
    bin,
    log: path.join(profile.home, "engine.log"),
    opened: path.join(profile.home, "opened.txt"),
    approve: path.join(profile.home, "approved"),
    state: path.join(profile.home, "engine-state.json"),
  };
  fs.writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${files.opened}'\n`, { mode: 0o755 });
  const folder = path.join(profile.config, "ai.corvane.desktop");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "preferences.json"), JSON.stringify({ executable: null, cwd: workspace, closeToTray: false }, null, 2));
  app = await desktop.launch({
    program: "corvane-desktop",
    profile,
    env: {
      PATH: `${files.bin}:${process.env.PATH}`,
      FAKE_ENGINE_SCENARIO: "signed-out",
      FAKE_ENGINE_LOG: files.log,
      FAKE_ENGINE_STATE_FILE: files.state,
      FAKE_ENGINE_LOGIN_APPROVE_FILE: files.approve,
      FAKE_ENGINE_OAUTH_POLL: "pending,done",
    },
  });
});

after(async () => {
  await desktop?.stop();
});

test("a signed-out engine gets the sign-in view in place of the pages, but Connection stays reachable", async () => {
  await app.waitFor(signInShown, { what: "sign-in view" });
  // The release line comes in above the view, which is centred, and moves what the tests click.
  await app.waitFor(() => document.querySelector(".release-notice > span") !== null, { what: "release line" });
  assert.equal(await app.value(() => document.querySelector(".chat-host")), null);
  await app.clickButton("Connection");
  await app.waitFor(() => document.querySelector(".chat-host") !== null, { what: "Connection page" });
  assert.equal(await app.value(signInShown), false);
  await app.clickButton("Overview");
  await app.waitFor(signInShown, { what: "sign-in view again" });
});

test("the code shows, the sign-in page opens, and once approved the chat opens", async () => {
  await app.clickButton("Sign in");
  const code = await app.waitFor(() => document.querySelector(".account-code")?.textContent, { what: "code shown" });
  assert.equal(code, "FAKE-1001");
  await until(() => opened().length > 0, "the sign-in page opened");
  assert.deepEqual(opened(), ["https://example.invalid/device"]);
  await picture("account-sign-in");

  // Approved while a keyboard user is on the view: the focus goes to the main column's start, in no frame to the body.
  await app.value(() => [...document.querySelectorAll(".account-sign-in button")].at(-1).focus());
  const frames = await framesOnBody(app, async () => {
    fs.writeFileSync(files.approve, "");
    await app.waitFor(() => document.querySelector(".chat-host") !== null, { what: "chat after sign-in" });
  });
  const after = await app.value(
    () =>
      document.activeElement.id ||
      `${document.activeElement.tagName}.${document.activeElement.className}:${document.activeElement.textContent.slice(0, 30)}`,
  );
  assert.deepEqual([frames, after], [0, "main-content"], "the focus after sign-in");
  await app.clickButton("Chat");
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && document.querySelector(".composer textarea") !== null, {
    what: "chat shown",
  });
  assert.equal(received("session/new").length, 1, "afterSignIn opened a conversation");
});

test("the Settings dialog switches to a device sign-in provider, reconnects and closes", async () => {
  await openSettings();
  assert.deepEqual(await app.value(providerChoice), { value: "alpha", options: ["Alpha · configured", "Beta"] });
  await picture("settings-dialog");
  await app.value(() => {
    const dialog = document.querySelector(".modal");
    dialog.scrollTop = dialog.scrollHeight;
  });
  await picture("settings-dialog-provider");

  await app.driver.findElement(By.css('.modal select option[value="beta"]')).click();
  await app.clickButton("Sign in with Beta");
  const code = await app.waitFor(() => document.querySelector(".modal .sign-in strong")?.textContent, { what: "provider code" });
  assert.equal(code, "BETA-2001");
  const enginesBefore = started("acp").length;
  await app.waitFor(dialogClosed, { what: "dialog closed after the sign-in" });
  await until(() => started("acp").length === enginesBefore + 1, "a reconnect");
  await app.waitFor(connected, { what: "connected again" });
  assert.deepEqual(
    received("_corvane/oauth.cancel").map((entry) => entry.params),
    [{ flowId: "flow-1" }],
    "the finished flow was cancelled once",
  );
  assert.equal(await app.value(signInShown), false, "the sign-in is kept across the reconnect");
});

test("the Settings dialog switches back to a key provider with the key as typed", async () => {
  await openSettings();
  assert.deepEqual(await app.value(providerChoice), { value: "beta", options: ["Alpha · configured", "Beta · configured"] });
  await app.driver.findElement(By.css('.modal select option[value="alpha"]')).click();
  const key = await app.driver.findElement(By.css('.modal input[type="password"]'));
  await key.sendKeys(" sk-window-test ");
  await app.clickButton("Connect provider");
  await app.waitFor(dialogClosed, { what: "dialog closed after the key" });
  await app.waitFor(connected, { what: "connected again" });
  assert.deepEqual(
    received("_corvane/providers.set").map((entry) => entry.params),
    [{ providerId: "alpha", apiKey: " sk-window-test " }],
  );
  await openSettings();
  assert.equal((await app.value(providerChoice)).value, "alpha");
});

test("Manage engine updates holds the dialog until the engine's dashboard is ready", async () => {
  await app.clickButton("Manage engine updates");
  await until(() => started("dashboard").length === 1, "the dashboard started");
  await app.waitFor(
    () =>
      !document.querySelector(".modal .error") &&
      [...document.querySelectorAll(".modal button")].find((b) => b.textContent === "Manage engine updates")?.disabled === false,
    { what: "dashboard ready" },
  );
  const [dashboard] = started("dashboard");
  assert.deepEqual(dashboard.argv, ["dashboard"]);
  assert.ok(processAlive(dashboard.pid), "the dashboard keeps serving");
  await app.clickButton("Manage Corvane account");
  await until(() => opened().length === 2, "the account page opened");
  assert.match(opened()[1], /^https:\/\/[^/]+\/account$/);
  await app.driver.findElement(By.css('button[aria-label="Close settings"]')).click();
  await app.waitFor(dialogClosed, { what: "dialog closed" });

  // Nothing of the engine outlives the client; the dashboard is left running by design and
  // ended here. Checked before the harness's clean-up, which would end leftovers too.
  const engines = started("acp").map((entry) => entry.pid);
  const client = app.pid;
  await app.driver.executeScript(() => setTimeout(() => document.querySelector(".quit-button").click(), 0)).catch(() => {});
  await until(() => !processAlive(client), "the client's exit");
  for (const pid of engines) assert.equal(processAlive(pid), false, `engine ${pid} is left behind`);
  assert.ok(processAlive(dashboard.pid), "the host never ends the dashboard");
  process.kill(dashboard.pid, "SIGTERM");
  await until(() => !processAlive(dashboard.pid), "the dashboard's end");
  await app.quit();
});

test("a broken sign-in answer ends with a clear text, and odd provider records show as text", async () => {
  app = await desktop.launch({
    program: "corvane-desktop",
    profile: app.profile,
    env: { PATH: `${files.bin}:${process.env.PATH}`, FAKE_ENGINE_SCENARIO: "signed-out,login-incomplete,providers-sparse" },
  });
  await app.waitFor(signInShown, { what: "sign-in view" });
  await app.clickButton("Sign in");
  const text = await app.waitFor(() => document.querySelector(".account-sign-in .error")?.textContent, { what: "sign-in failure" });
  assert.equal(text, "The engine sent an incomplete sign-in code. Start again.");
  assert.equal(await app.value(() => document.querySelector(".account-sign-in button.primary")?.textContent), "Sign in");

  await app.clickButton("Settings & providers");
  await app.waitFor(() => document.querySelectorAll(".modal select option").length > 0, { what: "providers listed" });
  const shown = await app.value(() => ({
    options: [...document.querySelectorAll(".modal select option")].map((option) => option.textContent),
    markup: document.querySelectorAll(".modal img, .modal b").length,
  }));
  assert.deepEqual(shown, { options: ["bare", "", "<img src=x onerror=alert(1)>"], markup: 0 });
  await app.quit();
});
