// Large texts outside the transcript in the real window (the client's web view under a virtual
// display, with the fake engine), one line per figure:
//   release_notes_8MiB: a release status with 8 MiB of notes fetched through the host and its
//     notes shown (the versions panel opened): the longest main-thread task meanwhile; and
//     release_notes_8MiB_whole: the same after "Show the rest";
//   activity_4MiB_line: a reconnect whose engine writes 20 lines of 2 MiB each on its standard
//     error, then the Activity page opened: the longest main-thread task from the reconnect to
//     the page's second frame; activity_4MiB_line_whole: "Show the rest" of one of those lines,
//     until the whole line is in; activity_copy_logs: "Copy logs" of them all, until it says
//     "Copied".
// The longest task is measured as in the transcript benchmarks (bench-tools.mjs).
//
// The page is sent the event "corvane-bench", which hands the page functions the stores.
import { By } from "selenium-webdriver";
import { launchBench } from "./bench-tools.mjs";
import { fakeEngineWorkspace, startDesktop } from "./harness.mjs";

const LIMIT_MS = 600_000;

function installTools() {
  const tools = window.__benchTools;
  Object.assign(tools, {
    /** Until `test` holds at a frame, then two frames more. */
    async frames(test) {
      await tools.untilFrame(test);
      await tools.frame();
      await tools.frame();
    },
    button: (label) => [...document.querySelectorAll("button")].find((button) => button.textContent.trim() === label),
  });
}

async function launch(desktop, env) {
  const { profile } = fakeEngineWorkspace(desktop);
  return launchBench(desktop, { profile, env, tools: installTools, limitMs: LIMIT_MS });
}

async function releaseNotes(desktop) {
  const app = await launch(desktop, { FAKE_ENGINE_RELEASE_MODE: "huge", FAKE_ENGINE_RELEASE_BYTES: String(8 * 1048576) });
  await app.waitFor(() => window.__benchTools.button("Versions & updates"), { what: "the release notice" });
  const longest = await app.value(async (host) => {
    const tools = window.__benchTools;
    const { engine, preferences } = window.__corvaneBench.appStore.get();
    const probe = tools.probe();
    const status = await host.invoke("release_status", { executable: engine, cwd: preferences.cwd, force: true });
    if ((status.latest_notes ?? "").length < 8 * 1048576) throw new Error("the notes did not arrive whole");
    tools.button("Versions & updates").click();
    await tools.frames(() => document.querySelector("pre.release-notes"));
    const shown = probe.stop();
    // Then the whole text, asked for by the user.
    const rest = tools.probe();
    document.querySelector("pre.release-notes .show-rest").click();
    await tools.frames(() => !document.querySelector("pre.release-notes .show-rest"));
    return { shown, whole: rest.stop() };
  });
  await app.quitFromPage();
  return longest;
}

async function activityLines(desktop) {
  const app = await launch(desktop, { FAKE_ENGINE_SCENARIO: "big-stderr" });
  const longest = await app.value(async () => {
    const tools = window.__benchTools;
    const { appStore } = window.__corvaneBench;
    const lastLines = () => appStore.get().logs.filter((line) => line.startsWith("fake engine: big line 20 ")).length;
    const before = lastLines();
    tools.button("Connection").click();
    await tools.frames(() => tools.button("Reconnect") && !tools.button("Reconnect").disabled);
    const probe = tools.probe();
    tools.button("Reconnect").click();
    // The new engine's 20 lines arrive, and the connection is ready again.
    await tools.frames(() => lastLines() > before && document.querySelector(".companion-nav .connection")?.textContent === "Connected");
    tools.button("Activity & logs").click();
    await tools.frames(() => document.querySelector(".activity-page pre .log-line"));
    const shown = probe.stop();
    // The whole of one line, asked for by the user.
    const clipped = () => document.querySelectorAll(".activity-page .show-rest").length;
    const clippedBefore = clipped();
    const rest = tools.probe();
    document.querySelector(".activity-page button.show-rest").click();
    await tools.frames(() => clipped() === clippedBefore - 1);
    return { shown, whole: rest.stop(), characters: appStore.get().logs.reduce((sum, line) => sum + line.length + 1, 0) };
  });
  // All the lines copied, by a real click: the clipboard takes text only from what a user did.
  await app.value(() => (window.__copyProbe = window.__benchTools.probe()));
  await app.driver.findElement(By.xpath('//button[normalize-space(.)="Copy logs"]')).click();
  longest.copied = await app.value(async () => {
    const tools = window.__benchTools;
    const button = tools.button("Copy logs");
    await tools.frames(() => button.hasAttribute("data-copied") || document.querySelector(".error-banner"));
    if (!button.hasAttribute("data-copied")) throw new Error(`the copy failed: ${document.querySelector(".error-banner").textContent}`);
    return window.__copyProbe.stop();
  });
  await app.quitFromPage();
  return longest;
}

const desktop = await startDesktop();
try {
  const notes = await releaseNotes(desktop);
  console.log(`release_notes_8MiB longest_task: ${notes.shown.toFixed(1)} ms`);
  console.log(`release_notes_8MiB_whole longest_task: ${notes.whole.toFixed(1)} ms`);
  const activity = await activityLines(desktop);
  console.log(`activity_4MiB_line longest_task: ${activity.shown.toFixed(1)} ms`);
  console.log(`activity_4MiB_line_whole longest_task: ${activity.whole.toFixed(1)} ms`);
  console.log(`activity_copy_logs longest_task: ${activity.copied.toFixed(1)} ms (${(activity.characters / 1048576).toFixed(1)} MiB)`);
} finally {
  await desktop.stop();
}
