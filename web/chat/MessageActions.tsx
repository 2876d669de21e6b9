// Under a message: a copy button for its whole text, and the mark of a turn the user stopped.

import { copyText } from "../shell/clipboard";
import { errorText, patchState, type ChatMessage } from "../state";

export function MessageActions({ message }: { message: ChatMessage }) {
  const copyable = message.role === "user" || message.role === "assistant";
  if (!copyable && !message.stopped) return null;
  return (
    <div className="message-actions">
      {copyable && message.text !== "" && (
        <button
          type="button"
          className="quiet copy-message"
          aria-label="Copy message"
          onClick={() => copyText(message.text).catch((failure: unknown) => patchState({ error: errorText(failure) }))}
        >
          Copy
        </button>
      )}
      {message.stopped && <span className="turn-stopped">Stopped</span>}
    </div>
  );
}
