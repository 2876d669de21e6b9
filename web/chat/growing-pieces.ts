// A long plain text shown as its start, and the rest on request in slices, one a frame, so that
// however long the text no task holds the window ("Show the rest" of 8 MB once took a task of
// seconds). The text is in pieces that the web view lays out only as they come into view.

import { useEffect, useMemo, useState, type RefObject } from "react";
import { boundCombiningRuns } from "./combining-marks";

// About a screen of dense text: a piece is laid out whole once any of it nears the view, and
// the text of one costs the web view some 0.1 ms a line the first time (a piece of 400 short
// lines held the window 50 ms), so a piece ends at whichever limit comes first.
const PIECE_LENGTH = 8_192;
const PIECE_LINES = 64;

/**
 * The text in pieces of at most `PIECE_LENGTH` characters and `PIECE_LINES` lines, each ending
 * after a line break where one is in its second half.
 */
export function plainTextPieces(text: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (start < text.length) {
    // Each search is kept inside the piece's own window: a search from the piece's start or end
    // over the whole text would run to the text's other end on a text without line breaks.
    const window = text.slice(start, start + PIECE_LENGTH);
    const piece = window.slice(0, pieceEnd(window, start + window.length === text.length));
    pieces.push(piece);
    start += piece.length;
  }
  return pieces;
}

/** Where the piece that starts WINDOW ends: after its last allowed line, else a line break in its second half. */
function pieceEnd(window: string, last: boolean): number {
  let lineEnd = -1;
  for (let lines = 0; lines < PIECE_LINES; lines++) {
    const next = window.indexOf("\n", lineEnd + 1);
    if (next < 0) break;
    lineEnd = next;
    if (lines === PIECE_LINES - 1 && lineEnd + 1 < window.length) return lineEnd + 1;
  }
  return !last && lineEnd >= PIECE_LENGTH / 2 ? lineEnd + 1 : window.length;
}

// Characters added a frame: pieces out of view cost little more than their elements.
const CHARACTERS_PER_FRAME = 262_144;

/** How many pieces are shown once one more frame's worth is added to the first SHOWN. */
function grownCount(pieces: readonly string[], shown: number): number {
  let characters = 0;
  let count = shown;
  while (count < pieces.length && characters < CHARACTERS_PER_FRAME) characters += pieces[count++].length;
  return count;
}

export interface GrowingPieces {
  /** The pieces shown now. */
  shown: readonly string[];
  /** Characters not shown yet. */
  left: number;
  /** True once the rest was asked for. */
  growing: boolean;
  /**
   * Asks for the rest. CONTROL is what asked, which goes away: the focus it had moves to the
   * hook's `keeper`, so that it never falls to the page.
   */
  grow: (control: Element) => void;
}

/** TEXT shown up to LIMIT characters until `grow`, then whole, a slice a frame. */
export function useGrowingPieces(text: string, limit: number, keeper: RefObject<HTMLElement | null>): GrowingPieces {
  const [growing, setGrowing] = useState(false);
  const [count, setCount] = useState(0);
  const pieces = useMemo(
    () => plainTextPieces(boundCombiningRuns(growing ? text : text.slice(0, limit))),
    [growing, text, limit],
  );
  const shownCount = growing ? Math.min(count, pieces.length) : pieces.length;
  useEffect(() => {
    if (!growing || shownCount >= pieces.length) return;
    const frame = requestAnimationFrame(() => setCount((before) => grownCount(pieces, before)));
    return () => cancelAnimationFrame(frame);
  }, [growing, shownCount, pieces]);
  const left = growing
    ? pieces.slice(shownCount).reduce((sum, piece) => sum + piece.length, 0)
    : Math.max(0, text.length - limit);
  return {
    shown: pieces.slice(0, shownCount),
    left,
    growing,
    grow: (control) => {
      if (control === document.activeElement) keeper.current?.focus({ preventScroll: true });
      // As much as the clipped view showed at once; the rest follows a frame's worth at a time.
      setGrowing(true);
      setCount(pieces.length);
    },
  };
}
