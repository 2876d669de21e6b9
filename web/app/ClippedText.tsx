// A large text from the engine outside the chat (release notes, a log line) shown as plain text:
// only its start until the user asks for the rest, which comes in slices (growing-pieces.ts);
// until the last slice is in, the control says how much is left.

import { memo } from "react";
import { boundCombiningRuns } from "../chat/combining-marks";
import { useGrowingPieces } from "../chat/growing-pieces";
import { PlainPieces } from "../chat/PlainPieces";
import { sizeText } from "../chat/PlainTextView";

export const ClippedText = memo(function ClippedText({ text, limit }: { text: string; limit: number }) {
  const { shown, left, growing, grow } = useGrowingPieces(text, limit);
  if (text.length <= limit) return boundCombiningRuns(text);
  return (
    <>
      <PlainPieces pieces={shown} as="span" className="clipped-piece" />
      {!growing ? (
        <button type="button" className="text-button show-rest" onClick={grow}>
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
