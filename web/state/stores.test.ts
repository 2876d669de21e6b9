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

describe("errorText of an error answer with data", () => {
  const answer = (message: string, data?: unknown) => Object.assign(new Error(message), { code: -32603, data });
  it.each([
    ["a text", answer("Internal error", "CODEX_API_KEY is not set"), "Internal error: CODEX_API_KEY is not set"],
    ["details", answer("Internal error", { details: "disk full" }), "Internal error: disk full"],
    ["a message, after a full stop", answer("No key.", { message: "Set one first." }), "No key. Set one first."],
    ["what the message says already", answer("Session not found: x", "x"), "Session not found: x"],
    ["another shape", answer('"Method not found": m', { method: "m" }), '"Method not found": m'],
    ["a blank text", answer("Refused", "  "), "Refused"],
    ["a huge detail", answer("Internal error", "d".repeat(5000)), `Internal error: ${"d".repeat(299)}…`],
  ])("%s", (_, failure, text) => {
    expect(errorText(failure)).toBe(text);
  });

  it("cuts a huge message", () => {
    expect(errorText(new Error("m".repeat(10_000)))).toHaveLength(500);
  });
});
