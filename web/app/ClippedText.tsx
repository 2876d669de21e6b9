// A large text from the engine outside the chat (release notes, a log line) shown as plain text:
// only its start until the user asks for the rest, cut into pieces that the web view lays out
// only when they come into view. The text itself is kept whole (copying takes all of it).

import { memo, useState } from "react";
import { plainTextPieces, sizeText } from "../chat/PlainTextView";

export const ClippedText = memo(function ClippedText({ text, limit }: { text: string; limit: number }) {
  const [whole, setWhole] = useState(false);
  if (text.length <= limit) return text;
  const shown = whole ? text : text.slice(0, limit);
  return (
    <>
      {plainTextPieces(shown).map((piece, index) => (
        <span key={index} className="clipped-piece">
          {piece}
        </span>
      ))}
      {!whole && (
        <button type="button" className="text-button show-rest" onClick={() => setWhole(true)}>
          … Show the rest ({sizeText(text.length - limit)})
        </button>
      )}
    </>
  );
});
