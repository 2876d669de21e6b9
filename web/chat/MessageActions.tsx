// Under a message: a copy button for its whole text, and the mark of a turn the user stopped
// or that failed.

import { copyText } from "../app/clipboard";
import { errorText, patchState, type ChatMessage } from "../state";

export function MessageActions({ message }: { message: ChatMessage }) {
  const copyable = message.role === "user" || message.role === "assistant";
  if (!copyable && !message.stopped && !message.failed) return null;
  return (
    <div className="message-actions">
      {copyable && message.text !== "" && (
        <button
          type="button"
          className="quiet copy-message"
          aria-label="Copy message"
          onClick={(event) =>
            copyText(message.text, event.currentTarget).catch((failure: unknown) => patchState({ error: errorText(failure) }))
          }
        >
          Copy
        </button>
      )}
      {message.stopped && <span className="turn-stopped">Stopped</span>}
      {message.failed && <span className="turn-failed">Failed: this reply may be incomplete.</span>}
    </div>
  );
}
