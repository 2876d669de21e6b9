// A large text from the engine outside the chat (release notes, a log line) shown as plain text:
// only its start until the user asks for the rest, which comes in slices (growing-pieces.ts);
// until the last slice is in, the control says how much is left. The text's holder takes the
// focus of the control that goes.

import { memo, useRef } from "react";
import { boundCombiningRuns } from "../chat/combining-marks";
import { useGrowingPieces } from "../chat/growing-pieces";
import { PlainPieces } from "../chat/PlainPieces";
import { sizeText } from "../chat/PlainTextView";

export const ClippedText = memo(function ClippedText({ text, limit }: { text: string; limit: number }) {
  const holder = useRef<HTMLSpanElement>(null);
  const { shown, left, growing, grow } = useGrowingPieces(text, limit, holder);
  if (text.length <= limit) return boundCombiningRuns(text);
  return (
    <span ref={holder} className="clipped-text" tabIndex={-1}>
      <PlainPieces pieces={shown} as="span" className="clipped-piece" />
      {!growing ? (
        <button type="button" className="text-button show-rest" onClick={(event) => grow(event.currentTarget)}>
          … Show the rest ({sizeText(left)})
        </button>
      ) : (
        left > 0 && (
          <span className="show-rest" role="status">
            … Showing the rest ({sizeText(left)} to go)
          </span>
        )
      )}
    </span>
  );
});
