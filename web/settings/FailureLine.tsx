// A view's own error line. What the connected engine does not offer is no failure: that text
// of ours is shown as a plain note, so the page reads as usable.

import { isNotOfferedText } from "../state";

export function FailureLine({ text }: { text: string }) {
  if (text === "") return null;
  return isNotOfferedText(text) ? (
    <p className="muted not-offered" role="status">
      {text}
    </p>
  ) : (
    <p className="error" role="alert">
      {text}
    </p>
  );
}
