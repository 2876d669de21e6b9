import "./testing/dom-compat";
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { installClipboardHost } from "../state/testing/clipboard-host";
import { plainTextPieces } from "./growing-pieces";
import { PlainTextView } from "./PlainTextView";
import { resetStores } from "./testing/stores";

afterEach(() => {
  globalThis.__corvaneShell = undefined;
  resetStores();
});

it("a long plain text shows its start, then the rest in slices saying how much is left, and copies whole", async () => {
  const clipboard = installClipboardHost();
  const text = `${"line of a long log\n".repeat(120_000)}the end`;
  const { container } = render(<PlainTextView text={text} reason="large" />);
  const body = container.querySelector(".plain-text-body")!;
  expect(body.textContent!.length).toBeLessThan(40_000);
  const showRest = screen.getByRole("button", { name: /^Show the rest \(2\.\d MB\)$/ });
  showRest.focus();
  fireEvent.click(showRest);
  // The control goes; its focus moves to the copy control beside it.
  expect(document.activeElement).toBe(screen.getByRole("button", { name: "Copy the whole text" }));
  expect([body.textContent!.length < text.length, screen.getByRole("status").textContent]).toEqual([
    true,
    expect.stringMatching(/^Showing the rest \(.+ to go\)$/),
  ]);
  // Slices of a 2 MB text, each laid out by the DOM emulation: the wait is for the text.
  await waitFor(() => expect(body.textContent).toBe(text), { timeout: 25_000 });
  expect(screen.queryByRole("status")).toBeNull();
  fireEvent.click(screen.getByRole("button", { name: "Copy the whole text" }));
  await waitFor(() => expect(clipboard.copied).toEqual([text]));
});

const lines = (count: number, line = "x") => `${line}\n`.repeat(count);

it.each([
  ["no line break: pieces of the full length", "x".repeat(20_000), [8_192, 8_192, 3_616]],
  ["a break in a piece's second half ends it", `${"x".repeat(6_000)}\n${"y".repeat(9_000)}`, [6_001, 8_192, 808]],
  ["a break in its first half does not", `${"x".repeat(100)}\n${"y".repeat(9_000)}`, [8_192, 909]],
  ["a break as the piece's last character", `${"x".repeat(8_191)}\n${"y".repeat(10)}`, [8_192, 10]],
  ["short lines: 64 a piece", lines(150), [128, 128, 44]],
  ["64 lines to the end are one piece", lines(64), [128]],
  ["long lines: the length comes first", lines(10, "y".repeat(999)), [8_000, 2_000]],
  ["a short text is one piece", "short\ntext", [10]],
])("cutting a plain text into pieces: %s", (_, text, lengths) => {
  const pieces = plainTextPieces(text);
  expect([pieces.map((piece) => piece.length), pieces.join("")]).toEqual([lengths, text]);
});
