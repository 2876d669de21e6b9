// A message too large to format, or one whose formatting failed, took too long or would show
// nothing: its text as plain text, under a notice that says so (where a reader starts). Only
// the start is shown until the user asks for the rest, which comes in slices, and the text is
// in pieces that the web view lays out only when they come into view (growing-pieces.ts), so
// neither a 2 MiB code block nor a run without a single break can hold up the window. Nothing
// is lost: the rest is one click away and the copy control takes the whole text.

import { memo, useRef } from "react";
import { copyText } from "../app/clipboard";
import { errorText, patchState } from "../state";
import { useGrowingPieces } from "./growing-pieces";
import { PlainPieces } from "./PlainPieces";
import type { PlainReason } from "./markdown-conversions";

/** Characters shown before "Show the rest". */
const PLAIN_TEXT_CLIP = 32_768;

export function sizeText(characters: number): string {
  if (characters < 1024) return `${characters} characters`;
  if (characters < 1024 * 1024) return `${Math.round(characters / 1024)} KB`;
  return `${(characters / (1024 * 1024)).toFixed(1)} MB`;
}

function copyWhole(text: string): void {
  copyText(text).catch((failure: unknown) => patchState({ error: errorText(failure) }));
}

/** Why a text that would be formatted shows as plain text, on one line after its size. */
const PLAIN_REASONS: Record<PlainReason, string> = {
  slow: "formatting it took too long",
  failed: "it could not be formatted",
  large: "formatted, it would be too large to show",
  deep: "formatted, it would be nested too deeply to show",
  empty: "formatted, it would show nothing",
};

export const PlainTextView = memo(function PlainTextView({ text, reason }: { text: string; reason?: PlainReason }) {
  // "Show the rest" goes once pressed; its focus moves to the copy control beside it.
  const copy = useRef<HTMLButtonElement>(null);
  const { shown, left, growing, grow } = useGrowingPieces(text, PLAIN_TEXT_CLIP, copy);
  return (
    <div className="markdown plain-text">
      <div className="plain-text-actions">
        <span className="plain-text-notice">
          Shown as plain text ({sizeText(text.length)}){reason && `: ${PLAIN_REASONS[reason]}`}
        </span>
        {!growing && left > 0 && (
          <button type="button" className="text-button" onClick={(event) => grow(event.currentTarget)}>
            Show the rest ({sizeText(left)})
          </button>
        )}
        {growing && left > 0 && <span role="status">Showing the rest ({sizeText(left)} to go)</span>}
        <button ref={copy} type="button" className="text-button" onClick={() => copyWhole(text)}>
          Copy the whole text
        </button>
      </div>
      <div className="plain-text-body">
        <PlainPieces pieces={shown} as="div" className="plain-text-piece" />
      </div>
    </div>
  );
});
