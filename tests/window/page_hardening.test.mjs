// The shipped client cannot be driven from outside its front end, and it recovers on its own
// when its page's web process ends: the engine that page drove is stopped, the front end comes
// back in a new web process and connects a new engine, and the page says once why.
import assert from "node:assert/strict";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { Builder, By, Capabilities } from "selenium-webdriver";
import { commandLine, descendants, fakeEngineWorkspace, processAlive, startDesktop, startPlain, until } from "./harness.mjs";

async function freePort() {
  const server = net.createServer().listen(0, "127.0.0.1");
  await new Promise((resolve) => server.once("listening", resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// "open" when something listens on the port, else the connection's error code.
function probePort(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, "127.0.0.1");
    socket.once("connect", () => {
      socket.destroy();
      resolve("open");
    });
    socket.once("error", (error) => resolve(error.code));
  });
}

// Ends CHILD as the system would at log-out and checks that its helpers went with it.
async function endPlain(child) {
  const helpers = descendants(child.pid);
  child.kill("SIGTERM");
  await child.ended;
  await until(() => helpers.every((pid) => !processAlive(pid)), "every process of the program ended");
}

test("the shipped program serves no inspector, whatever inspector variables it is started with", async () => {
  const desktop = await startDesktop();
  const started = [];
  try {
    // The variable is honoured by the web engine: the test build, started with it, serves there.
    const controlPort = await freePort();
    const control = await startPlain(desktop, "corvane-desktop-webdriver", { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${controlPort}` });
    started.push(control);
    await until(async () => (await probePort(controlPort)) === "open", "the test build's inspector");
    await endPlain(control);

    const httpPort = await freePort();
    const serverPort = await freePort();
    const shipped = await startPlain(desktop, "corvane-desktop", {
      WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${serverPort}`,
    });
    started.push(shipped);
    assert.deepEqual([await probePort(httpPort), await probePort(serverPort)], ["ECONNREFUSED", "ECONNREFUSED"]);
    // The program's own variables are read as it was started; its helpers get what is left.
    for (const pid of descendants(shipped.pid)) {
      assert.doesNotMatch(fs.readFileSync(`/proc/${pid}/environ`, "utf8"), /WEBKIT_INSPECTOR/, `${commandLine(pid)} has no inspector switch`);
    }
    await endPlain(shipped);
  } finally {
    for (const child of started) if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    await desktop.stop();
  }
});

// Quits as the Quit item does; nothing of the program may be left running.
async function quitLeavingNothing(app) {
  const pids = app.pids();
  await app.quitFromPage();
  assert.deepEqual(await app.leftovers(), []);
  assert.ok(pids.every((pid) => !processAlive(pid)));
}

const connected = () => document.querySelector(".chat-header .connection")?.textContent === "Connected";

test("when the page's web process ends, its engine is stopped and the front end comes back with a new one and the draft", async () => {
  const desktop = await startDesktop();
  try {
    const { profile } = fakeEngineWorkspace(desktop);
    const engineLog = path.join(profile.home, "engine.log");
    const app = await desktop.launch({ profile, env: { FAKE_ENGINE_LOG: engineLog } });
    await app.waitFor(connected, { what: "the first connection" });
    // The engine itself, below the guard that holds its tree.
    const engines = () => descendants(app.pid).filter((pid) => / acp$/.test(commandLine(pid).trim()) && !commandLine(pid).includes("tree-guard"));
    const webProcesses = () => descendants(app.pid).filter((pid) => commandLine(pid).includes("WebKitWebProcess"));
    const [engine] = await until(() => (engines().length === 1 ? engines() : null), "the engine of the first page");
    const [webProcess] = webProcesses();
    assert.ok(webProcess, "the page runs in a web process of its own");
    const openChat = () => app.driver.findElement(By.xpath('//button[normalize-space(.)="Chat"]')).click();
    await openChat();
    const draft = 'A draft to keep: "α" & <b>more</b>';
    await app.driver.findElement(By.css(".composer textarea")).sendKeys(draft);

    process.kill(webProcess, "SIGKILL");
    await until(() => !processAlive(engine), "the first page's engine ended");
    await until(() => webProcesses().some((pid) => pid !== webProcess), "a new web process shows the page");
    assert.ok(!webProcesses().includes(webProcess));
    // A new engine starts and the new page speaks to it: its handshake and conversation arrive.
    const [next] = await until(() => (engines().length === 1 && engines()[0] !== engine ? engines() : null), "a new engine");
    await until(() => {
      const methods = fs.existsSync(engineLog)
        ? fs
            .readFileSync(engineLog, "utf8")
            .split("\n")
            .filter(Boolean)
            .map(JSON.parse)
            .filter((entry) => entry.pid === next)
            .map((entry) => entry.method)
        : [];
      return methods.includes("initialize") && (methods.includes("session/new") || methods.includes("session/load"));
    }, "the new page's handshake with the new engine");

    // The driver's session ended with the old page: a new one attaches to the same program.
    await Promise.race([app.driver.quit().catch(() => {}), new Promise((r) => setTimeout(r, 5000))]);
    await app.driverProcess.stop();
    const url = await app.startDriver();
    app.driver = await new Builder()
      .usingServer(url)
      .disableEnvironmentOverrides()
      .withCapabilities(new Capabilities({ browserName: "corvane-desktop", "webkitgtk:browserOptions": { targetAddress: app.inspectorAddress } }))
      .build();
    await app.waitFor(connected, { what: "the front end connected again" });
    await openChat();
    const page = await app.value(() => ({
      href: location.href,
      banners: [...document.querySelectorAll(".error-banner")].map((banner) => banner.textContent),
      draft: document.querySelector(".composer textarea").value,
    }));
    assert.equal(page.href, "corvane://app/index.html", "the reason is gone from the address");
    assert.equal(page.draft, draft, "the composer's draft is back");
    assert.equal(page.banners.length, 1);
    assert.match(page.banners[0], /page stopped unexpectedly and was reloaded/);

    await quitLeavingNothing(app);
  } finally {
    await desktop.stop();
  }
});

test("once the front end is up, nothing the page does loads another page, not even its own address", async () => {
  const desktop = await startDesktop();
  try {
    const app = await desktop.launch();
    // [what, a page function that tries to leave]: a marker set on the page survives only if
    // the page stayed.
    const attempts = [
      [
        "an address under the page's origin",
        () => {
          location.href = "corvane://app/index.html?x";
        },
      ],
      [
        "a link with a query of the page itself",
        () => {
          const link = document.createElement("a");
          link.href = "?x";
          document.body.append(link);
          link.click();
          link.remove();
        },
      ],
      [
        "a form sent to the page",
        () => {
          const form = document.createElement("form");
          form.action = "corvane://app/index.html";
          document.body.append(form);
          form.submit();
          form.remove();
        },
      ],
      ["a reload", () => location.reload()],
      [
        "another origin",
        () => {
          location.href = "https://example.org/";
        },
      ],
    ];
    for (const [what, leave] of attempts) {
      await app.run(() => {
        window.__stayed = true;
      });
      await app.run(leave);
      // Whatever the attempt started has been decided once a later script runs and a frame
      // has passed; the document is the same one.
      const page = await app.value(
        () =>
          new Promise((resolve) =>
            requestAnimationFrame(() => setTimeout(() => resolve({ stayed: window.__stayed === true, href: location.href }), 200)),
          ),
      );
      assert.deepEqual(page, { stayed: true, href: "corvane://app/index.html" }, what);
    }
    assert.deepEqual(await app.invoke("companion_info"), { ok: true, value: { view: "dashboard", trayAvailable: false } });
    await quitLeavingNothing(app);
  } finally {
    await desktop.stop();
  }
});
