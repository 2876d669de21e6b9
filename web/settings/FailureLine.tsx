// A view's own error line. What the connected engine does not offer is no failure: that text
// of ours is shown as a plain note, so the page reads as usable. A real failure brings itself
// into view when its text appears or changes, so one at the foot of a tall dialog is not left
// below the visible part.

import { useEffect, useRef } from "react";
import { isNotOfferedText } from "../state";

export function FailureLine({ text }: { text: string }) {
  const line = useRef<HTMLParagraphElement>(null);
  const notOffered = isNotOfferedText(text);
  useEffect(() => {
    if (text !== "" && !notOffered) line.current?.scrollIntoView?.({ block: "nearest" });
  }, [text, notOffered]);
  if (text === "") return null;
  return notOffered ? (
    <p className="muted not-offered" role="status">
      {text}
    </p>
  ) : (
    <p ref={line} className="error" role="alert">
      {text}
    </p>
  );
}
