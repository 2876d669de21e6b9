// @vitest-environment node
// The converter's time grows with its input, not faster, on the inputs known to make Markdown
// converters backtrack or rescan. A ratio, not a time: each input is converted at one size and
// at four times that size, and the larger may take no more than twice four times as long plus
// a margin for a busy machine. Four times, so that a converter that rescans what it read
// (sixteen times as long) stands out from one that only allocates more (up to eight times here).
import { describe, expect, it } from "vitest";
import { convertMarkdown } from "./markdown-convert";
import { PATHOLOGICAL_INPUTS } from "./testing/pathological-inputs.mjs";

const SIZE = 20_000;
const SLACK = 2;
const MARGIN_MS = 50;
// Other tests running at the same time may take the processor in the middle of one measurement;
// a converter that rescans fails every attempt.
const ATTEMPTS = 3;

/**
 * The shortest of a few conversions of each text, taken in turns after one to warm up, so that
 * a pause of the machine or the compiler's first pass counts for neither.
 */
function fastest(texts: string[]): number[] {
  const best = texts.map(() => Number.POSITIVE_INFINITY);
  convertMarkdown(texts[0]);
  for (let run = 0; run < 5; run++) {
    texts.forEach((text, index) => {
      const start = performance.now();
      convertMarkdown(text);
      best[index] = Math.min(best[index], performance.now() - start);
    });
  }
  return best;
}

describe("the converter's growth", () => {
  it.each(PATHOLOGICAL_INPUTS.map(({ name, make }) => [name, make] as const))(
    "%s: four times the input takes about four times as long",
    { timeout: 120_000, retry: ATTEMPTS - 1 },
    (_, make) => {
      const [once, larger] = fastest([make(SIZE), make(4 * SIZE)]);
      expect(larger).toBeLessThanOrEqual(4 * SLACK * once + MARGIN_MS);
    },
  );
});
