// The accessible tree as a screen reader reads it, over AT-SPI in the private session (the
// accessibility bus is started on the test's own session bus): the main controls of the chat
// and of the Settings dialog have their roles and names.
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { useConnectedApp } from "./connected-app.mjs";
import { repoRoot } from "./harness.mjs";
import { PAGES, show } from "./pages.mjs";

let app;
// With the toolkit's accessibility bridge on, which the other window tests leave off.
useConnectedApp(
  async (started) => {
    app = started;
  },
  { env: { NO_AT_BRIDGE: "0" } },
);

/** The named nodes of the client's tree (its own process and its web process): [{ role, name }]. */
async function tree() {
  const { stdout } = await app.desktop.exec("/usr/bin/python3", [path.join(repoRoot, "tests/window/atspi_tree.py"), ...app.pids().map(String)]);
  return JSON.parse(stdout);
}

/** Waits until the tree holds every one of WANTED ([role, name or RegExp]); answers what was missing last. */
async function missingFrom(wanted) {
  let missing = wanted;
  for (let attempt = 0; attempt < 40 && missing.length > 0; attempt++) {
    const nodes = await tree();
    missing = wanted.filter(
      ([role, name]) => !nodes.some((node) => node.role === role && (name instanceof RegExp ? name.test(node.name) : node.name === name)),
    );
    if (missing.length > 0) await new Promise((resolve) => setTimeout(resolve, 250));
  }
  return missing.map(([role, name]) => `${role} "${name}"`);
}

test("the chat's and the Settings dialog's main controls have their roles and names", async () => {
  await show(
    app,
    PAGES.find((entry) => entry.page === "Chat"),
  );
  assert.deepEqual(
    await missingFrom([
      ["push button", "New chat ⌘ / Ctrl N"],
      ["push button", "Refresh conversations"],
      ["entry", "Search conversations"],
      ["landmark", "Conversations"],
      // Read as drawn, in capitals.
      ["heading", /^conversations$/i],
      ["combo box", "Model: fake-large"],
      ["combo box", "Reasoning effort: Medium"],
      ["combo box", "Edit permissions"],
      ["entry", "Message Corvane"],
    ]),
    [],
    "chat",
  );

  await show(
    app,
    PAGES.find((entry) => entry.page === "Settings dialog"),
  );
  assert.deepEqual(await missingFrom([["push button", "Close settings"]]), [], "Settings dialog");
  // The tree lists what is showing: the engine's section sits below the agent choice.
  await app.value(() => document.querySelector('.modal button[aria-label="Browse"]')?.scrollIntoView({ block: "center" }));
  assert.deepEqual(await missingFrom([["push button", "Browse"]]), [], "Settings dialog, engine section");
});
