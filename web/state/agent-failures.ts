// Error answers that say what the agent does not offer or needs, rather than that it failed.

import { isPlainObject } from "./session-settings";

const METHOD_NOT_FOUND = -32601;
const AUTH_REQUIRED = -32000;

function codeOf(failure: unknown): unknown {
  return typeof failure === "object" && failure !== null ? (failure as { code?: unknown }).code : undefined;
}

/** The agent does not offer the method at all. */
export function isMethodNotFound(failure: unknown): boolean {
  return codeOf(failure) === METHOD_NOT_FOUND;
}

/** The agent wants its user signed in first. */
export function isAuthRequired(failure: unknown): boolean {
  return codeOf(failure) === AUTH_REQUIRED;
}

/** A product extension the connected engine does not offer; its text is ours, never the agent's. */
export class NotOfferedError extends Error {
  constructor(text: string) {
    super(text);
    this.name = "NotOfferedError";
  }
}

const FEATURES: [test: (name: string, path: string) => boolean, feature: string][] = [
  [(name, path) => name === "workspace" && path.startsWith("/api/mcp/bittensor"), "the Bittensor MCP connection"],
  [(name, path) => name === "workspace" && path.startsWith("/api/mcp"), "MCP server management"],
  [(name, path) => name === "workspace" && path.startsWith("/api/cron"), "scheduled jobs"],
  [(name, path) => name === "workspace" && /^\/api\/(messaging|gateway)/.test(path), "messaging platforms"],
  [(name) => name.startsWith("providers.") || name.startsWith("oauth."), "model provider set-up"],
  [(name) => name.startsWith("account."), "Corvane account sign-in"],
];

const NOT_OFFERED_TEXTS = [...FEATURES.map(([, feature]) => feature), "this feature"].map(
  (feature) => `The connected engine does not offer ${feature}.`,
);

/** The plain text for an extension call that the engine answered with "method not found". */
export function notOfferedText(name: string, params: unknown): string {
  const path = isPlainObject(params) && typeof params.path === "string" ? params.path : "";
  const index = FEATURES.findIndex(([test]) => test(name, path));
  return NOT_OFFERED_TEXTS[index < 0 ? FEATURES.length : index];
}

/** True for one of our not-offered texts: views show it as a plain note, not as a failure. */
export function isNotOfferedText(text: string): boolean {
  return NOT_OFFERED_TEXTS.includes(text);
}
