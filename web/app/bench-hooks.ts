// For the transcript benchmarks in the real web view: on the event "corvane-bench" (a
// benchmark's page function sends it; the window never navigates, so it cannot be reopened
// with a query), the page hands the benchmark the stores and the update entry point, so it can
// render a ready store once (from a cold conversion cache) and feed chunks without an engine.
// Nothing else reads these.

import { conversionsIdle, resetConversions } from "../chat/markdown-conversions";
import { applySessionUpdate, appStore, patchState } from "../state";

const BENCH_EVENT = "corvane-bench";

export function installBenchHooks(): void {
  addEventListener(
    BENCH_EVENT,
    () =>
      Object.assign(window, { __corvaneBench: { appStore, patchState, applySessionUpdate, resetConversions, conversionsIdle } }),
    { once: true },
  );
}
