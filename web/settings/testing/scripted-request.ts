// Test-only: a workspace request function answering from a table of routes
// ("METHOD path" → answer or function of the parsed body), recording every call.

import type { WorkspaceRequest } from "../workspace-request";

interface RecordedCall {
  method: string;
  path: string;
  body?: unknown;
}

export type Route = unknown | ((body: unknown) => unknown);

export function scriptedRequest(routes: Record<string, Route>) {
  const calls: RecordedCall[] = [];
  const request: WorkspaceRequest = async (path, options = {}) => {
    const method = options.method || "GET";
    const call: RecordedCall = { method, path };
    if (options.body) call.body = JSON.parse(options.body);
    calls.push(call);
    const route = routes[`${method} ${path}`];
    if (route === undefined) throw new Error(`No route for ${method} ${path}`);
    return typeof route === "function" ? await route(call.body) : route;
  };
  /** The calls other than reads. */
  const changes = () => calls.filter((call) => call.method !== "GET");
  return { request, calls, changes };
}
