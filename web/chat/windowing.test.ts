import { describe, expect, it } from "vitest";
import { EntryHeights } from "./windowing";

const keys = (count: number, prefix = "k") => Array.from({ length: count }, (_, n) => `${prefix}${n}`);

function model(count: number, estimate = 100) {
  const heights = new EntryHeights(() => estimate);
  heights.sync(keys(count));
  return heights;
}

describe("entry positions", () => {
  it("add measured heights and estimates, and find the entry at a point", () => {
    const heights = model(5);
    heights.measureAt(1, 40);
    heights.measureAt(3, 250);
    expect([0, 1, 2, 3, 4, 5].map((index) => heights.top(index))).toEqual([0, 100, 140, 240, 490, 590]);
    expect([-5, 0, 99, 100, 139, 140, 489, 490, 5000].map((y) => heights.indexAt(y))).toEqual([0, 0, 0, 1, 1, 2, 3, 4, 4]);
  });

  it("follow a measurement made after the positions were read", () => {
    const heights = model(4);
    expect(heights.total()).toBe(400);
    expect(heights.measureAt(0, 10)).toBe(true);
    expect(heights.measureAt(0, 10)).toBe(false);
    expect([heights.top(1), heights.top(3), heights.total()]).toEqual([10, 210, 310]);
  });

  it("keep each entry's height by its key when entries are added or the list is replaced", () => {
    const heights = model(3);
    heights.measureAt(2, 30);
    heights.sync(keys(6));
    expect([heights.top(3), heights.total()]).toEqual([230, 530]);
    // The same entries under a new first one: each keeps its own height, the rest move down.
    heights.sync(["new", ...keys(6)]);
    expect(heights.top(4)).toBe(330);
    heights.sync(keys(3, "other"));
    expect(heights.total()).toBe(300);
  });

  it.each([
    ["a few", 50, 50 * 30],
    ["more than a thousand", 1_500, 1_500 * 100],
  ])("keep the heights of %s entries no longer listed only within a bound", (_, measured, expectedTop) => {
    const heights = model(2_000);
    for (let index = 0; index < measured; index++) heights.measureAt(index, 30);
    heights.sync(keys(10, "other"));
    heights.sync(keys(2_000));
    expect(heights.top(measured)).toBe(expectedTop);
  });

  it("refuse a height that is not a number", () => {
    const heights = model(2);
    expect(heights.measureAt(0, Number.NaN)).toBe(false);
    expect(heights.measureAt(5, 10)).toBe(false);
    expect(heights.total()).toBe(200);
  });
});

describe("rendered range and spacers", () => {
  it.each([
    ["the top", -900, 900, { start: 0, end: 9 }],
    ["the middle", 1050, 1250, { start: 10, end: 13 }],
    ["past the end", 50_000, 51_000, { start: 99, end: 100 }],
    ["a view taller than the limit", 0, 10_000, { start: 0, end: 20 }],
  ])("%s", (_, from, to, range) => {
    expect(model(100).range(from, to, 20)).toEqual(range);
  });

  it.each([
    ["shrunk below the view: its last screenful", 500, 40_000, 10, { start: 0, end: 10 }],
    ["shrunk, still longer than the view", 500, 40_000, 100, { start: 83, end: 100 }],
    ["not shrunk", 500, 10_000, 500, { start: 91, end: 117 }],
    ["emptied", 500, 40_000, 0, { start: 0, end: 0 }],
  ])("a view left where it was while the list changed: %s", (_, before, top, after, range) => {
    const heights = model(before);
    expect(heights.around(top, 800, 900, 240).start).toBeGreaterThan(0);
    heights.sync(keys(after));
    expect(heights.around(top, 800, 900, 240)).toEqual(range);
  });

  it("is empty for an empty list", () => {
    expect(model(0).range(0, 100, 20)).toEqual({ start: 0, end: 0 });
    expect(model(0).pieces(0, 0)).toEqual([]);
  });

  it.each([
    ["a range in the middle", 3, 5, undefined, [{ gap: 300 }, { index: 3 }, { index: 4 }, { gap: 500 }]],
    ["the start", 0, 2, undefined, [{ index: 0 }, { index: 1 }, { gap: 800 }]],
    ["the end", 8, 10, undefined, [{ gap: 800 }, { index: 8 }, { index: 9 }]],
    [
      "the focused entry above, with its neighbours",
      6,
      7,
      2,
      [{ gap: 100 }, { index: 1 }, { index: 2 }, { index: 3 }, { gap: 200 }, { index: 6 }, { gap: 300 }],
    ],
    ["the focused entry below", 0, 1, 9, [{ index: 0 }, { gap: 700 }, { index: 8 }, { index: 9 }]],
    ["the focused entry next to the range", 2, 4, 4, [{ gap: 200 }, { index: 2 }, { index: 3 }, { index: 4 }, { index: 5 }, { gap: 400 }]],
    ["the focused entry inside", 2, 5, 3, [{ gap: 200 }, { index: 2 }, { index: 3 }, { index: 4 }, { gap: 500 }]],
    ["a focused entry that is gone", 0, 1, 42, [{ index: 0 }, { gap: 900 }]],
  ])("spacers stand in for the rest: %s", (_, start, end, focused, pieces) => {
    const heights = model(10);
    expect(heights.pieces(start, end, focused)).toEqual(pieces);
    // Whatever is rendered, the list keeps its whole height.
    const sum = heights.pieces(start, end, focused).reduce((total, piece) => total + (piece.gap ?? heights.heightOf(piece.index!)), 0);
    expect(sum).toBe(heights.total());
  });

  it("keeps the whole height right while entries are measured one by one from the end, as scrolling up does", () => {
    const heights = model(20_000, 120);
    for (let index = 19_999; index >= 19_000; index--) {
      heights.measureAt(index, 80);
      heights.range(heights.top(index) - 900, heights.top(index) + 1800, 240);
    }
    expect(heights.total()).toBe(19_000 * 120 + 1000 * 80);
  });
});
