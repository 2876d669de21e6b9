// `corvane release status --json --client desktop --client-version V --pid N --location P [--force]`:
// prints one release-status record, or fails in one of the ways the client must survive.

import fs from "node:fs";
import { idleUntilLifetimeEnds, options, sleep } from "./options.js";
import { writeStream } from "./output.js";

const USAGE_ERROR = 64;

/** Reads the command line; answers null when it is not exactly the expected form. */
export function parseReleaseArgs(args) {
  const fixed = ["status", "--json", "--client", "desktop", "--client-version", null, "--pid", null, "--location", null];
  if (args.length !== fixed.length && args.length !== fixed.length + 1) return null;
  for (let i = 0; i < fixed.length; i += 1) {
    if (fixed[i] !== null && args[i] !== fixed[i]) return null;
  }
  if (args.length > fixed.length && args[fixed.length] !== "--force") return null;
  if (!/^[1-9][0-9]*$/.test(args[7])) return null;
  return {
    client: args[3],
    client_version: args[5],
    pid: Number(args[7]),
    location: args[9],
    force: args.length > fixed.length,
  };
}

function component(id, label, installed, state, message) {
  const entry = { id, label, installed_version: installed, state };
  if (message) entry.message = message;
  return entry;
}

/** Whether an `update` run has finished since the state file was made. */
export function updateFinished() {
  if (!options.releaseStateFile) return false;
  try {
    return fs.readFileSync(options.releaseStateFile, "utf8") === "updated";
  } catch {
    return false;
  }
}

/** The record for each mode that prints one. */
function record(mode, request) {
  const current = options.version;
  const base = {
    current_version: current,
    latest_version: current,
    latest_notes: "",
    update_available: false,
    components: [
      component("engine", "Engine", current, "current"),
      component("dashboard", "Dashboard", current, "current"),
      component("desktop", "Desktop app", request.client_version, "current"),
    ],
    receipt: { running: false },
    request,
  };
  switch (mode) {
    case "ok":
      return base;
    case "update":
      return {
        ...base,
        latest_version: "0.10.0",
        latest_notes: "Faster replies.\nA new dashboard page.",
        update_available: true,
        components: [
          component("engine", "Engine", current, "update_available", "0.10.0 is available"),
          component("dashboard", "Dashboard", current, "update_available"),
          component("desktop", "Desktop app", request.client_version, "current"),
        ],
      };
    case "restart":
      return {
        ...base,
        components: [
          component("engine", "Engine", current, "current"),
          component("desktop", "Desktop app", request.client_version, "restart_required", "Restart to finish the update"),
        ],
      };
    case "staged":
      // An update until `update` has run, then the desktop app waits for its restart.
      return updateFinished()
        ? {
            ...base,
            current_version: "0.10.0",
            latest_version: "0.10.0",
            components: [
              component("engine", "Engine", "0.10.0", "current"),
              component("dashboard", "Dashboard", "0.10.0", "current"),
              component("desktop", "Desktop app", request.client_version, "restart_required", "Restart to finish the update"),
            ],
          }
        : record("update", request);
    case "running":
      return { ...base, receipt: { running: true } };
    case "receipt-error":
      return {
        ...base,
        update_available: true,
        latest_version: "0.10.0",
        receipt: { running: false, error: "The package index could not be reached." },
      };
    case "error-field":
      return { ...base, error: "The release server did not answer." };
    case "bare":
      return { current_version: current };
    default:
      return null;
  }
}

function nested(depth) {
  return "[".repeat(depth) + "]".repeat(depth) + "\n";
}

export async function runRelease(args) {
  const request = parseReleaseArgs(args);
  if (!request) {
    await writeStream(process.stderr, `fake engine: unexpected release command line: ${JSON.stringify(args)}\n`);
    process.exit(USAGE_ERROR);
  }
  if (options.releaseDelayMs > 0) await sleep(options.releaseDelayMs);
  const mode = options.releaseMode;
  const out = (text) => writeStream(process.stdout, text);
  const err = (text) => writeStream(process.stderr, text);
  switch (mode) {
    case "fail":
      await err("Release check failed: the network is unreachable.\n");
      process.exit(options.releaseExit);
      return;
    case "fail-silent":
      await out(JSON.stringify(record("ok", request)) + "\n");
      process.exit(options.releaseExit);
      return;
    case "fail-bad-utf8":
      await err(Buffer.concat([Buffer.from("Release check failed: "), Buffer.from([0xff, 0xfe]), Buffer.from("\n")]));
      process.exit(options.releaseExit);
      return;
    case "hang":
      idleUntilLifetimeEnds();
      return;
    case "invalid-json":
      await out('{"current_version": "0.9.0",\n');
      return;
    case "trailing":
      await out(JSON.stringify(record("ok", request)) + "\nDone.\n");
      return;
    case "empty":
      return;
    case "array":
      await out('[1, "two", {"three": 3}]\n');
      return;
    case "deep":
      await out(nested(options.releaseDepth));
      return;
    case "huge": {
      const notes = "Release notes line.\n".repeat(Math.ceil(options.releaseBytes / 20)).slice(0, options.releaseBytes);
      await out(JSON.stringify({ ...record("update", request), latest_notes: notes }) + "\n");
      return;
    }
    case "pretty":
      await out(JSON.stringify(record("ok", request), null, 2).replaceAll("\n", "\r\n") + "\r\n");
      return;
    default: {
      const value = record(mode, request);
      if (!value) {
        await err(`fake engine: unknown FAKE_ENGINE_RELEASE_MODE ${mode}\n`);
        process.exit(USAGE_ERROR);
      }
      await out(JSON.stringify(value) + "\n");
    }
  }
}
