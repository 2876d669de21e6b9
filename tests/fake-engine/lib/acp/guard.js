// Per-method misbehaviour: exit, delay, hang, refuse or answer null, chosen with
// FAKE_ENGINE_EXIT_ON, FAKE_ENGINE_DELAY_ON, FAKE_ENGINE_HANG_ON,
// FAKE_ENGINE_ERROR_ON and FAKE_ENGINE_NULL_ON, plus the settings switches.

import { RequestError } from "@agentclientprotocol/sdk";
import { options, sleep } from "../options.js";

export const SETTING_METHODS = ["session/set_model", "session/set_config_option", "session/set_mode"];

function withSettings(set, switchName) {
  const result = new Set(set);
  if (options.has(switchName)) for (const method of SETTING_METHODS) result.add(method);
  return result;
}

const exitOn = options.exitOn;
const delayOn = withSettings(options.delayOn, "slow-settings");
const hangOn = options.hangOn;
const errorOn = withSettings(options.errorOn, "settings-error");
const nullOn = withSettings(options.nullOn, "settings-null");

export function answersNull(method) {
  return nullOn.has(method);
}

/** Waits until the request is given up (the connection closed), never answering. */
export function never(signal) {
  return new Promise((_, reject) => {
    if (signal.aborted) reject(signal.reason);
    signal.addEventListener("abort", () => reject(signal.reason), { once: true });
  });
}

/**
 * Runs `answer` for `method` unless a knob says otherwise.
 * `exit` ends the process after everything written so far has gone out.
 * With answerBeforeNull a null answer still runs `answer` first and drops its result.
 */
export async function guarded(method, signal, exit, answer, { answerBeforeNull = false } = {}) {
  if (exitOn.has(method)) await exit(options.exitCode);
  if (delayOn.has(method)) await sleep(options.delayMs);
  if (hangOn.has(method)) await never(signal);
  if (errorOn.has(method)) throw new RequestError(options.errorCode, `Fake engine refused ${method}.`);
  if (nullOn.has(method)) {
    // Some answers have effects of their own (a replayed history) that come before the null.
    if (answerBeforeNull) await answer();
    return null;
  }
  return answer();
}
