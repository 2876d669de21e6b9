// A large text from the engine outside the chat (release notes, a log line) shown as plain text:
// only its start until the user asks for the rest, cut into pieces that the web view lays out
// only when they come into view. The rest comes in slices, one a frame, so however long the
// text no task holds the window; until the last slice is in, the control says how much is left.

import { memo, useEffect, useMemo, useState } from "react";
import { boundCombiningRuns } from "../chat/combining-marks";
import { plainTextPieces, sizeText } from "../chat/PlainTextView";

// Pieces added a frame: about 256 KB of text.
const PIECES_PER_FRAME = 32;

export const ClippedText = memo(function ClippedText({ text, limit }: { text: string; limit: number }) {
  const [growing, setGrowing] = useState(false);
  const [count, setCount] = useState(0);
  const pieces = useMemo(
    () => plainTextPieces(boundCombiningRuns(growing ? text : text.slice(0, limit))),
    [growing, text, limit],
  );
  const shown = growing ? Math.min(count, pieces.length) : pieces.length;
  useEffect(() => {
    if (!growing || shown >= pieces.length) return;
    const frame = requestAnimationFrame(() => setCount((before) => before + PIECES_PER_FRAME));
    return () => cancelAnimationFrame(frame);
  }, [growing, shown, pieces]);
  if (text.length <= limit) return boundCombiningRuns(text);
  const left = growing ? pieces.slice(shown).reduce((sum, piece) => sum + piece.length, 0) : text.length - limit;
  return (
    <>
      {pieces.slice(0, shown).map((piece, index) => (
        <span key={index} className="clipped-piece">
          {piece}
        </span>
      ))}
      {!growing ? (
        <button
          type="button"
          className="text-button show-rest"
          onClick={() => {
            setGrowing(true);
            setCount(PIECES_PER_FRAME);
          }}
        >
          … Show the rest ({sizeText(left)})
        </button>
      ) : (
        left > 0 && (
          <span className="show-rest" role="status">
            … Showing the rest ({sizeText(left)} to go)
          </span>
        )
      )}
    </>
  );
});
