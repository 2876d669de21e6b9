// The shipped client cannot be driven from outside its front end, and it recovers on its own
// when its page's web process ends: the engine that page drove is stopped, the front end comes
// back in a new web process and connects a new engine, and the page says once why.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import { test } from "node:test";
import { buildDir, fakeEngineWorkspace, processAlive, startDesktop, until } from "./harness.mjs";

// The pids below ROOT (ROOT left out), by parent links.
function descendants(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {
      // gone meanwhile
    }
  }
  const found = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, parent] of parents) {
      if (!found.has(pid) && found.has(parent)) {
        found.add(pid);
        grew = true;
      }
    }
  }
  found.delete(root);
  return [...found].filter(processAlive);
}

function commandLine(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").join(" ");
  } catch {
    return "";
  }
}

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

test("the shipped program serves no inspector, whatever inspector variables it is started with", async () => {
  const desktop = await startDesktop();
  try {
    // The variable is honoured by the web engine: the test build, started with it, serves there.
    const controlPort = await freePort();
    const driven = await desktop.launch({ env: { WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${controlPort}` } });
    await until(async () => (await probePort(controlPort)) === "open", "the test build's inspector");
    await driven.quit();

    const httpPort = await freePort();
    const serverPort = await freePort();
    const profile = desktop.createProfile();
    const shipped = spawn(path.join(buildDir, "corvane-desktop"), [], {
      env: {
        ...desktop.env,
        HOME: profile.home,
        XDG_CONFIG_HOME: profile.config,
        XDG_STATE_HOME: profile.state,
        XDG_DATA_HOME: profile.data,
        XDG_CACHE_HOME: profile.cache,
        WEBKIT_INSPECTOR_HTTP_SERVER: `127.0.0.1:${httpPort}`,
        WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${serverPort}`,
      },
      stdio: "ignore",
    });
    const exited = new Promise((resolve) => shipped.once("exit", resolve));
    try {
      await until(async () => (await desktop.xdotool("search", "--onlyvisible", "--pid", String(shipped.pid), ".")).length > 0, "the shipped program's window");
      // Its page has loaded in a web process of its own by now.
      await until(() => descendants(shipped.pid).some((pid) => commandLine(pid).includes("WebKitWebProcess")), "its web process");
      assert.deepEqual([await probePort(httpPort), await probePort(serverPort)], ["ECONNREFUSED", "ECONNREFUSED"]);
      const helpers = descendants(shipped.pid);
      for (const pid of [shipped.pid, ...helpers]) {
        const environment = fs.readFileSync(`/proc/${pid}/environ`, "utf8");
        assert.doesNotMatch(environment, /WEBKIT_INSPECTOR/, `${commandLine(pid)} has no inspector switch`);
      }
      shipped.kill("SIGTERM");
      await exited;
      await until(() => helpers.every((pid) => !processAlive(pid)), "every process of the shipped program ended");
    } finally {
      if (shipped.exitCode === null && shipped.signalCode === null) shipped.kill("SIGKILL");
    }
  } finally {
    await desktop.stop();
  }
});

const connected = () => document.querySelector(".chat-header .connection")?.textContent === "Connected";

test("when the page's web process ends, its engine is stopped and the front end comes back with a new one", async () => {
  const desktop = await startDesktop();
  try {
    const { profile } = fakeEngineWorkspace(desktop);
    const app = await desktop.launch({ profile });
    await app.waitFor(connected, { what: "the first connection" });
    const engines = () => descendants(app.pid).filter((pid) => / acp$/.test(commandLine(pid).trim()));
    const webProcesses = () => descendants(app.pid).filter((pid) => commandLine(pid).includes("WebKitWebProcess"));
    const [engine] = await until(() => (engines().length === 1 ? engines() : null), "the engine of the first page");
    const [webProcess] = webProcesses();
    assert.ok(webProcess, "the page runs in a web process of its own");

    process.kill(webProcess, "SIGKILL");
    await until(() => !processAlive(engine), "the first page's engine ended");
    await app.waitFor(connected, { what: "the front end connected again" });
    const now = engines();
    assert.equal(now.length, 1, "one engine runs");
    assert.notEqual(now[0], engine);
    assert.ok(webProcesses().length >= 1 && !webProcesses().includes(webProcess), "a new web process shows the page");
    const page = await app.value(() => ({
      href: location.href,
      banner: document.querySelector(".error-banner")?.textContent ?? null,
    }));
    assert.equal(page.href, "corvane://app/index.html", "the reason is gone from the address");
    assert.match(page.banner ?? "", /page stopped unexpectedly and was reloaded/);

    const pids = app.pids();
    await app.quitFromPage();
    assert.deepEqual(await app.leftovers(), []);
    assert.ok(pids.every((pid) => !processAlive(pid)));
  } finally {
    await desktop.stop();
  }
});
