// The account sign-in and the provider choices, kept in FAKE_ENGINE_STATE_FILE when it is set,
// so they outlive the engine process as a real engine's saved credentials do: a reconnect
// starts a new engine that still knows them.

import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { options } from "../options.js";

function load() {
  if (!options.stateFile) return {};
  try {
    return JSON.parse(readFileSync(options.stateFile, "utf8"));
  } catch {
    return {};
  }
}

/** `signedIn`, `currentProvider` and `configured` (provider ids), saved whole on every change. */
export function createProfileState() {
  const saved = load();
  const state = {
    signedIn: saved.signedIn === true,
    currentProvider: typeof saved.currentProvider === "string" ? saved.currentProvider : null,
    configured: Array.isArray(saved.configured) ? saved.configured : [],
    save() {
      if (!options.stateFile) return;
      const { signedIn, currentProvider, configured } = state;
      const temporary = `${options.stateFile}.${process.pid}`;
      writeFileSync(temporary, JSON.stringify({ signedIn, currentProvider, configured }));
      renameSync(temporary, options.stateFile);
    },
  };
  return state;
}
