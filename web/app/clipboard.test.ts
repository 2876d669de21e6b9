import { afterEach, describe, expect, it, vi } from "vitest";
import { appStore } from "../state";
import { resetStores } from "../chat/testing/stores";
import { clipboardForm, copyText } from "./clipboard";

afterEach(() => {
  vi.unstubAllGlobals();
  resetStores();
});

describe("what the clipboard is given", () => {
  it.each([
    ["ordinary text and surrogate pairs stay", "a \u{1F600} b\u00e9", "a \u{1F600} b\u00e9", 0],
    ["a NUL, which would end the copy", "before\0after\0", "before\uFFFDafter\uFFFD", 2],
    ["a lone high surrogate, at the end too", "x\uD83Dy\uD83D", "x\uFFFDy\uFFFD", 2],
    ["a lone low surrogate", "\uDE00z", "\uFFFDz", 1],
  ])("%s", (_, text, copied, replaced) => {
    expect(clipboardForm(text)).toEqual({ text: copied, replaced });
  });

  it("the whole text is copied, and a notice says how many characters were replaced", async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    await copyText(`${"x".repeat(50_000)}\0tail\uD800`);
    expect(writeText).toHaveBeenCalledWith(`${"x".repeat(50_000)}\uFFFDtail\uFFFD`);
    expect(appStore.get().notice).toBe("Copied. 2 characters that the clipboard cannot hold (NUL or a lone surrogate) became U+FFFD.");
  });
});
