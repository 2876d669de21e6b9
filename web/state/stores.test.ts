import { describe, expect, it } from "vitest";
import { appendLog, appStore, errorText, LOG_LIMIT, patchState } from "./stores";

describe("patchState", () => {
  it("replaces the record even for an empty patch, so subscribers always hear of it", () => {
    const seen: unknown[] = [];
    const unsubscribe = appStore.listen((state) => seen.push(state));
    const before = appStore.get();
    patchState({});
    patchState({ error: "Boom" });
    unsubscribe();
    expect(seen).toHaveLength(2);
    expect(seen[0]).not.toBe(before);
    expect(appStore.get()).toEqual({ ...before, error: "Boom" });
  });
});

describe("appendLog", () => {
  it("keeps only the newest lines", () => {
    patchState({ logs: [] });
    for (let line = 1; line <= LOG_LIMIT + 1; line++) appendLog(`line ${line}`);
    const { logs } = appStore.get();
    expect(logs).toHaveLength(LOG_LIMIT);
    expect(logs[0]).toBe("line 2");
    expect(logs.at(-1)).toBe(`line ${LOG_LIMIT + 1}`);
  });
});

describe("errorText", () => {
  it.each([
    [new TypeError("Bad thing"), "Bad thing"],
    ["This engine connection has closed.", "This engine connection has closed."],
    [{ message: "From an error-like object" }, "From an error-like object"],
    [42, "42"],
  ])("of %j is %j", (failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});
