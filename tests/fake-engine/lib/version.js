// `corvane --version`: the line that discovery looks for, and ways to get it wrong.

import { closeSync, readFileSync } from "node:fs";
import { idleUntilLifetimeEnds, options } from "./options.js";
import { flood, writeAllSync } from "./output.js";

const PREFIX = "Corvane Agent v";
const PROBE_LIMIT = 16384;

/** Exactly `bytes` bytes of filler lines, the last one ending in a line feed. */
function filler(bytes) {
  const full = Math.floor(bytes / 100);
  const rest = bytes % 100;
  return ("x".repeat(99) + "\n").repeat(full) + (rest > 0 ? "y".repeat(rest - 1) + "\n" : "");
}

/** What each mode prints on standard output and standard error, and its exit code. */
function plan(mode, line) {
  switch (mode) {
    case "ok":
      return { out: `${line}\n` };
    case "exit1":
      return { out: `${line}\n`, code: 1 };
    case "no-prefix":
      return { out: `${options.version}\n` };
    case "lowercase":
      return { out: `${line.toLowerCase()}\n` };
    case "leading-space":
      return { out: ` ${line}\n` };
    case "stderr-only":
      return { err: `${line}\n` };
    case "prefix-only":
      return { out: `${PREFIX}\n` };
    case "crlf":
      return { out: `${line}\r\n` };
    case "trailing-cr":
      return { out: `${line}\r` };
    case "preamble":
      return { out: `Checking installation…\nPython 3.12\n${line}\n${PREFIX}9.9.9\n` };
    case "late":
      return { out: filler(PROBE_LIMIT) + `${line}\n` };
    case "cut":
      return { out: filler(PROBE_LIMIT - 18) + `${line}\n` };
    case "bad-utf8":
      return { out: Buffer.concat([Buffer.from(`${line}-`), Buffer.from([0xff, 0xfe]), Buffer.from("\n")]) };
    default:
      return null;
  }
}

export async function runVersion() {
  const line = `${PREFIX}${options.version}`;
  const mode = options.versionMode;
  switch (mode) {
    case "hang":
      idleUntilLifetimeEnds();
      return;
    case "hang-after":
      writeAllSync(1, `${line}\n`);
      idleUntilLifetimeEnds();
      return;
    case "close-hang":
      writeAllSync(1, `${line}\n`);
      closeSync(1);
      idleUntilLifetimeEnds();
      return;
    case "flood":
      // Never ends by itself: keeps writing after the probe stops reading.
      await flood(process.stdout, Number.MAX_SAFE_INTEGER, (i) => `${line} flood ${i}\n`);
      return;
    case "read-stdin": {
      const input = readFileSync(0);
      writeAllSync(1, `${line}\n`);
      writeAllSync(2, `read ${input.length} bytes from standard input\n`);
      process.exit(options.versionExit ?? 0);
      return;
    }
    default:
      break;
  }
  const chosen = plan(mode, line);
  if (!chosen) {
    writeAllSync(2, `fake engine: unknown FAKE_ENGINE_VERSION_MODE ${mode}\n`);
    process.exit(2);
  }
  if (chosen.out) writeAllSync(1, chosen.out);
  if (chosen.err) writeAllSync(2, chosen.err);
  process.exit(options.versionExit ?? chosen.code ?? 0);
}
