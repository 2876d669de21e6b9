import "./testing/dom-compat";
import { fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { installClipboardHost } from "../state/testing/clipboard-host";
import { boundCombiningRuns, COMBINING_RUN_LIMIT } from "./combining-marks";
import { MessageEntry } from "./MessageEntry";
import { resetStandIn, settleConversions } from "./testing/conversion-worker";
import { resetStores } from "./testing/stores";

const acute = "\u0301";
// A combining mark outside the Basic Multilingual Plane: two code units.
const stem = "\u{1D165}";

afterEach(() => {
  globalThis.__corvaneShell = undefined;
  resetStores();
  resetStandIn();
});

describe("combining runs", () => {
  it.each([
    ["no marks", "plain text, nothing to cut", "plain text, nothing to cut"],
    ["a letter with a few accents", `e${acute}\u0323 and é`, `e${acute}\u0323 and é`],
    ["a run at the limit", `a${acute.repeat(COMBINING_RUN_LIMIT)}b`, `a${acute.repeat(COMBINING_RUN_LIMIT)}b`],
    ["a run one past the limit", `a${acute.repeat(COMBINING_RUN_LIMIT + 1)}b`, `a${acute.repeat(COMBINING_RUN_LIMIT)}b`],
    [
      "thousands of marks on each letter",
      `x${acute.repeat(5_000)} y${"\u0489".repeat(900)}`,
      `x${acute.repeat(COMBINING_RUN_LIMIT)} y${"\u0489".repeat(COMBINING_RUN_LIMIT)}`,
    ],
    ["marks of two code units each", `a${stem.repeat(100)}`, `a${stem.repeat(COMBINING_RUN_LIMIT)}`],
    ["a run that mixes kinds of marks", `a${`${acute}${stem}`.repeat(40)}`, `a${`${acute}${stem}`.repeat(COMBINING_RUN_LIMIT / 2)}`],
    ["a lone high surrogate beside a run", `\ud800${acute.repeat(40)}`, `\ud800${acute.repeat(COMBINING_RUN_LIMIT)}`],
  ])("%s", (_name, text, laidOut) => {
    expect(boundCombiningRuns(text)).toBe(laidOut);
  });
});

describe("a reply of stacked marks", () => {
  /** The longest run of combining marks in what the view holds. */
  const longestRun = (element: Element) => Math.max(0, ...[...(element.textContent ?? "").matchAll(/\p{M}+/gu)].map(([run]) => [...run].length));

  it.each([
    ["formatted", `# Title\n\n${`z${acute.repeat(3_000)} `.repeat(20)}`, ".markdown:not(.plain-text)"],
    ["as plain text, past the size limit", `z${acute.repeat(3_000)} `.repeat(40), ".plain-text"],
  ])("lays out short runs %s, and its copy holds every mark", async (_name, text, shownAs) => {
    const clipboard = installClipboardHost();
    const { container, getByRole } = render(<MessageEntry message={{ id: "a", role: "assistant", text }} />);
    await settleConversions();
    const view = container.querySelector(shownAs)!;
    expect(view).not.toBeNull();
    expect(longestRun(view)).toBe(COMBINING_RUN_LIMIT);
    fireEvent.click(getByRole("button", { name: "Copy message" }));
    await waitFor(() => expect(clipboard.copied).toEqual([text]));
  });
});
