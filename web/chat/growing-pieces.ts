// A long plain text shown as its start, and the rest on request in slices, one a frame, so that
// however long the text no task holds the window ("Show the rest" of 8 MB once took a task of
// seconds). The text is in pieces that the web view lays out only as they come into view.

import { useEffect, useMemo, useState } from "react";
import { boundCombiningRuns } from "./combining-marks";

// About the size of one screen of dense text.
const PIECE_LENGTH = 8_192;

/** The text in pieces of about `PIECE_LENGTH`, each ending after a line break where one is near. */
export function plainTextPieces(text: string): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(text.length, start + PIECE_LENGTH);
    if (end < text.length) {
      // Looked for in the piece's second half only: a search back from its end would run to
      // the text's start on a text without line breaks, each piece, for seconds in all.
      const half = start + PIECE_LENGTH / 2;
      const lineEnd = text.slice(half, end).lastIndexOf("\n");
      if (lineEnd >= 0) end = half + lineEnd + 1;
    }
    pieces.push(text.slice(start, end));
    start = end;
  }
  return pieces;
}

// Pieces added a frame: about 256 KB of text.
const PIECES_PER_FRAME = 32;

export interface GrowingPieces {
  /** The pieces shown now. */
  shown: readonly string[];
  /** Characters not shown yet. */
  left: number;
  /** True once the rest was asked for. */
  growing: boolean;
  /** Asks for the rest. */
  grow: () => void;
}

/** TEXT shown up to LIMIT characters until `grow`, then whole, a slice a frame. */
export function useGrowingPieces(text: string, limit: number): GrowingPieces {
  const [growing, setGrowing] = useState(false);
  const [count, setCount] = useState(0);
  const pieces = useMemo(
    () => plainTextPieces(boundCombiningRuns(growing ? text : text.slice(0, limit))),
    [growing, text, limit],
  );
  const shownCount = growing ? Math.min(count, pieces.length) : pieces.length;
  useEffect(() => {
    if (!growing || shownCount >= pieces.length) return;
    const frame = requestAnimationFrame(() => setCount((before) => before + PIECES_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [growing, shownCount, pieces]);
  const left = growing
    ? pieces.slice(shownCount).reduce((sum, piece) => sum + piece.length, 0)
    : Math.max(0, text.length - limit);
  return {
    shown: pieces.slice(0, shownCount),
    left,
    growing,
    grow: () => {
      setGrowing(true);
      setCount(PIECES_PER_FRAME);
    },
  };
}
