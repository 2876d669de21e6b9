// The profile pages' one road to the engine's dashboard API: the `workspace` extension call,
// and the link opener handed to the same pages.

import { callExtension, invoke } from "../state";
import { plainText } from "./describe-error";

export interface WorkspaceRequestOptions {
  /** "GET", "POST" or "PUT"; "GET" when absent or empty. */
  method?: string;
  /** The body as JSON text; it reaches the engine parsed. */
  body?: string;
}

export type WorkspaceRequest = (path: string, options?: WorkspaceRequestOptions) => Promise<unknown>;
export type LinkOpener = (url: string) => Promise<unknown>;

export const workspaceRequest: WorkspaceRequest = async (path, options = {}) => {
  const params: Record<string, unknown> = { path, method: options.method || "GET" };
  if (options.body) params.body = JSON.parse(options.body);
  const answer = await callExtension("workspace", params);
  if (typeof answer === "object" && answer !== null) {
    const error = (answer as { error?: unknown }).error;
    if (error) throw new Error(typeof error === "string" ? error : plainText(error));
  }
  return answer;
};

export const openExternalLink: LinkOpener = (url) => invoke<null>("open_external", { url });

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g;

/**
 * A name or id put inside one path segment: every character but the ASCII letters and digits
 * and - _ . ! ~ * ' ( ) becomes the %XX forms of its UTF-8 bytes, so a slash stays inside the
 * segment. A lone surrogate has no UTF-8 form and is sent as U+FFFD.
 */
export function pathSegment(text: string): string {
  return encodeURIComponent(text.replace(LONE_SURROGATE, "\ufffd"));
}
