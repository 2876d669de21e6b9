// The product's host spine in its real window: the main window, the embedded page, the
// command bridge, the page's content policy and what the page may call of the shell.
import assert from "node:assert/strict";
import fs from "node:fs";
import { after, before, test } from "node:test";
import { startDesktop } from "./harness.mjs";

let desktop;
let app;

before(async () => {
  desktop = await startDesktop();
  app = await desktop.launch({ program: "corvane-desktop" });
});

after(async () => {
  await desktop?.stop();
});

test('the one window is titled "Corvane" with an inner size of 1180 × 800', async () => {
  const windows = await app.nativeWindows();
  assert.deepEqual(
    windows.map(({ title, width, height }) => ({ title, width, height })),
    [{ title: "Corvane", width: 1180, height: 800 }],
  );
  assert.deepEqual(await app.value(() => [innerWidth, innerHeight]), [1180, 800]);
});

test("the page is the embedded front end on the application origin", async () => {
  const page = await app.value(() => ({
    href: location.href,
    root: document.querySelector("#root") !== null,
    scripts: [...document.querySelectorAll("script[type=module]")].map((script) => script.src),
  }));
  assert.equal(page.href, "corvane://app/index.html");
  assert.equal(page.root, true);
  assert.equal(page.scripts.length, 1);
  assert.match(page.scripts[0], /^corvane:\/\/app\/assets\/[^/]+\.js$/);
});

test("preferences_load answers all three keys as null in a fresh profile", async () => {
  assert.deepEqual(await app.invoke("preferences_load"), {
    ok: true,
    value: { executable: null, cwd: null, closeToTray: null },
  });
});

test("an unknown command is rejected by name", async () => {
  assert.deepEqual(await app.invoke("nope"), { ok: false, error: "Command nope not found" });
});

test("the content policy blocks inline scripts and every fetch, even to the page's own origin", async () => {
  const result = await app.value(async () => {
    const violations = [];
    document.addEventListener("securitypolicyviolation", (event) => violations.push(`${event.effectiveDirective} ${event.blockedURI}`));
    const script = document.createElement("script");
    script.textContent = "window.__inlineScriptRan = true;";
    document.head.append(script);
    const fetches = {};
    for (const url of ["corvane://app/index.html", "https://example.com/"]) {
      fetches[url] = await fetch(url).then(
        (response) => `answered ${response.status}`,
        (error) => error.name,
      );
    }
    // Violation reports are queued as tasks: wait until all three are in.
    await new Promise((resolve) => {
      const check = () => (violations.length >= 3 ? resolve() : requestAnimationFrame(check));
      check();
    });
    return { inlineRan: window.__inlineScriptRan === true, fetches, violations: violations.sort() };
  });
  assert.deepEqual(result, {
    inlineRan: false,
    fetches: { "corvane://app/index.html": "TypeError", "https://example.com/": "TypeError" },
    violations: ["connect-src corvane://app/index.html", "connect-src https://example.com/", "script-src-elem inline"],
  });
});

test("shell commands outside the page's grant are refused and change nothing", async () => {
  const refused = [
    ["plugin:dialog|save", { options: { title: "Save it" } }],
    ["plugin:dialog|message", { message: "hello" }],
    ["plugin:window|set_size", { label: "main", value: { type: "Logical", data: { width: 700, height: 600 } } }],
    ["plugin:window|hide", { label: "main" }],
  ];
  for (const [cmd, args] of refused) {
    assert.deepEqual(await app.invoke(cmd, args), { ok: false, error: `Command ${cmd} is not allowed for this page.` });
  }
  await app.invoke("preferences_load");
  assert.deepEqual(
    (await app.nativeWindows()).map(({ title, width, height }) => ({ title, width, height })),
    [{ title: "Corvane", width: 1180, height: 800 }],
  );
});

test("the window cannot be made smaller than 680 × 500", async () => {
  const window = app.driver.manage().window();
  try {
    await window.setRect({ width: 400, height: 300 });
    assert.deepEqual(await app.value(() => [innerWidth, innerHeight]), [680, 500]);
    await window.setRect({ width: 900, height: 300 });
    assert.deepEqual(await app.value(() => [innerWidth, innerHeight]), [900, 500]);
  } finally {
    await window.setRect({ width: 1180, height: 800 });
  }
  assert.deepEqual(await app.value(() => [innerWidth, innerHeight]), [1180, 800]);
});

test("a screenshot of the window shows the page", async () => {
  const file = await app.screenshot("product-main-window");
  const png = fs.readFileSync(file);
  assert.equal(png.subarray(1, 4).toString("latin1"), "PNG");
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [1180, 800]);
});
