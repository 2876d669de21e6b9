// `corvane dashboard [--session ID]`: serves a tiny page on the loopback address and
// announces it with the readiness line on standard output, which the client sends
// to its dashboard log. It stays up until killed, or until
// FAKE_ENGINE_DASHBOARD_LIFETIME_S have passed since it started.

import { createServer } from "node:http";
import { options, sleep } from "./options.js";
import { writeStream } from "./output.js";

const MARKER = "Corvane dashboard: http";

function parseDashboardArgs(args) {
  if (args.length === 0) return { session: null };
  if (args.length === 2 && args[0] === "--session" && args[1] !== "") return { session: args[1] };
  return null;
}

function serve(session) {
  const server = createServer((request, response) => {
    const body = `<!doctype html><title>Corvane dashboard</title><h1>Fake Corvane dashboard</h1><p>session: ${session ?? "none"}</p>`;
    response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
    response.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server.address().port));
  });
}

export async function runDashboard(args) {
  setTimeout(() => process.exit(0), options.dashboardLifetimeMs);
  const out = (text) => writeStream(process.stdout, text);
  const err = (text) => writeStream(process.stderr, text);
  const parsed = parseDashboardArgs(args);
  if (!parsed) {
    await err(`fake engine: unexpected dashboard command line: ${JSON.stringify(args)}\n`);
    process.exit(64);
  }
  const desktop = process.env.CORVANE_DESKTOP === undefined ? "unset" : "set";
  await out(`Starting the Corvane dashboard (session: ${parsed.session ?? "none"}, CORVANE_DESKTOP ${desktop})\n`);
  if (options.dashboardDelayMs > 0) await sleep(options.dashboardDelayMs);

  const mode = options.dashboardMode;
  if (mode === "exit") {
    await err("Dashboard failed: the port is in use.\n");
    process.exit(options.dashboardExit);
  }
  if (mode === "never") return; // keeps running, never ready

  const port = await serve(parsed.session);
  const query = parsed.session ? `?session=${encodeURIComponent(parsed.session)}` : "";
  const line = `${MARKER}://127.0.0.1:${port}/${query}`;
  switch (mode) {
    case "ok":
      await out(`${line}\n`);
      break;
    case "stderr":
      await err(`${line}\n`);
      break;
    case "lowercase":
      await out(`${line.toLowerCase()}\n`);
      break;
    case "leading-space":
      await out(` ${line}\n`);
      break;
    case "marker-only":
      await out(MARKER);
      break;
    case "split":
      // The first piece is shorter than the marker: the client sees two lines, neither ready.
      await out(line.slice(0, 12));
      await sleep(1000);
      await out(`${line.slice(12)}\n`);
      break;
    case "split-late":
      // The first piece already holds the whole marker: ready after the first piece.
      await out(MARKER);
      await sleep(1000);
      await out(`${line.slice(MARKER.length)}\n`);
      break;
    case "bad-utf8":
      await out(Buffer.concat([Buffer.from("Loading "), Buffer.from([0xff, 0xfe]), Buffer.from("\n")]));
      await out(`${line}\n`);
      break;
    case "ready-exit":
      await out(`${line}\n`);
      process.exit(0);
      break;
    default:
      await err(`fake engine: unknown FAKE_ENGINE_DASHBOARD_MODE ${mode}\n`);
      process.exit(64);
  }
}
