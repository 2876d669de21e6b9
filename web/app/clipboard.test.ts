import { afterEach, describe, expect, it } from "vitest";
import { appStore } from "../state";
import { resetStores } from "../chat/testing/stores";
import { installClipboardHost } from "../state/testing/clipboard-host";
import { CLIPBOARD_PIECE_UNITS, copyText, textPieces, wellFormed } from "./clipboard";

afterEach(() => {
  globalThis.__corvaneShell = undefined;
  resetStores();
});

describe("what the clipboard is given", () => {
  it.each([
    ["ordinary text and surrogate pairs stay", "a \u{1F600} b\u00e9", "a \u{1F600} b\u00e9", 0],
    ["a lone high surrogate, at the end too", "x\uD83Dy\uD83D", "x\uFFFDy\uFFFD", 2],
    ["a lone low surrogate", "\uDE00z", "\uFFFDz", 1],
  ])("%s", (_, text, copied, replaced) => {
    expect(wellFormed(text)).toEqual({ text: copied, replaced });
  });

  it.each([
    ["one short line", ["abc"], 4, ["abc"]],
    ["lines joined, cut at the size", ["ab", "cd", "e"], 4, ["ab\nc", "d\ne"]],
    ["a line longer than several pieces", ["abcdefghij"], 4, ["abcd", "efgh", "ij"]],
    ["a surrogate pair is never parted", ["abc\u{1F600}d"], 4, ["abc", "\u{1F600}d"]],
    ["empty lines keep their line feeds", ["", "", ""], 4, ["\n\n"]],
    ["no lines", [], 4, []],
  ])("pieces: %s", (_, lines, size, pieces) => {
    expect([...textPieces(lines, size)]).toEqual(pieces);
  });

  it("the whole text is copied, and a notice says how many characters were replaced", async () => {
    const host = installClipboardHost();
    await copyText(`${"x".repeat(50_000)}\0tail\uD800`);
    expect(host.copied).toEqual([`${"x".repeat(50_000)}\uFFFDtail\uFFFD`]);
    expect(appStore.get().notice).toBe("Copied. 2 characters that the clipboard cannot hold (NUL or a lone surrogate) became U+FFFD.");
  });

  it("a large text goes in numbered pieces, the last one marked, and arrives whole", async () => {
    const host = installClipboardHost();
    const unit = CLIPBOARD_PIECE_UNITS;
    const lines = ["a".repeat(1.5 * unit), "b".repeat(0.7 * unit), "c"];
    await copyText(lines);
    await copyText("again");
    expect(host.copied).toEqual([lines.join("\n"), "again"]);
    expect(host.pieces.map(({ copy, piece, last, text }) => [copy - host.pieces[0].copy, piece, last, text.length])).toEqual([
      [0, 0, false, unit],
      [0, 1, false, unit],
      [0, 2, true, lines.join("\n").length - 2 * unit],
      [1, 0, true, 5],
    ]);
  });

  it("an empty text empties the clipboard", async () => {
    const host = installClipboardHost();
    await copyText([]);
    expect(host.copied).toEqual([""]);
  });
});
