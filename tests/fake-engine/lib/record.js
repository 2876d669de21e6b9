// Appends what the fake engine was given to the file named by FAKE_ENGINE_LOG,
// one JSON object per line, so tests can check command lines and message order.

import { appendFileSync } from "node:fs";
import { options } from "./options.js";

const PARAMS_LIMIT = 65536;
const WATCHED_ENV = ["CORVANE_DESKTOP", "PYTHONUNBUFFERED", "CORVANE_HOME"];

let command = "unknown";

function append(entry) {
  if (!options.logFile) return;
  const line = JSON.stringify({ command, pid: process.pid, ...entry }) + "\n";
  try {
    // One write per line, opened for appending: lines of concurrent runs never mix.
    appendFileSync(options.logFile, line);
  } catch (error) {
    process.stderr.write(`fake engine: cannot write ${options.logFile}: ${error.message}\n`);
  }
}

/** Records how this process was started. */
export function recordStart(name, argv) {
  command = name;
  const watched = {};
  for (const key of WATCHED_ENV) watched[key] = process.env[key] ?? null;
  append({ event: "start", argv, cwd: process.cwd(), ppid: process.ppid, env: watched });
}

/** Records one incoming JSON-RPC message: its kind, id, method and (when small) params. */
export function recordMessage(message) {
  const entry = { event: "message" };
  if ("method" in message) {
    entry.kind = "id" in message ? "request" : "notification";
  } else {
    entry.kind = "response";
  }
  if ("id" in message) entry.id = message.id;
  if ("method" in message) entry.method = message.method;
  const field = "method" in message ? "params" : "error" in message ? "error" : "result";
  const value = message[field];
  if (value !== undefined) {
    const json = JSON.stringify(value);
    if (json.length <= PARAMS_LIMIT) entry[field] = value;
    else entry[`${field}Bytes`] = json.length;
  }
  append(entry);
}

/** Records anything else worth checking (a free-form event name and fields). */
export function recordEvent(event, fields = {}) {
  append({ event, ...fields });
}
