// For the transcript benchmarks in the real web view: opened as index.html?bench, the page
// hands the benchmark the stores and the update entry point, so it can render a ready store
// once (from a cold conversion cache) and feed chunks without an engine. Nothing else reads these.

import { conversionsIdle, resetConversions } from "../chat/markdown-conversions";
import { applySessionUpdate, appStore, patchState } from "../state";

export function installBenchHooks(): void {
  if (!new URLSearchParams(location.search).has("bench")) return;
  Object.assign(window, { __corvaneBench: { appStore, patchState, applySessionUpdate, resetConversions, conversionsIdle } });
}
