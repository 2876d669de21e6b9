// One transcript entry: a thought or tool call as collapsible details, or a message of the
// user or the agent. Each sits inside an error boundary of its own: should one fail to render,
// it shows as plain text and the rest of the conversation stays.

import { memo } from "react";
import type { ChatMessage } from "../state";
import { ErrorBoundary } from "../shell/ErrorBoundary";
import { visibleControls } from "./chat-texts";
import { BrandSymbol } from "./icons";
import { MarkdownView } from "./MarkdownView";
import { MessageActions } from "./MessageActions";
import { PlainTextView } from "./PlainTextView";

// Past this size, or with a run this long without white space, a message is not converted
// from Markdown: converting and laying it out would hold the window up for seconds.
export const MARKDOWN_LIMIT = 100_000;
export const UNBROKEN_RUN_LIMIT = 20_000;

function hasUnbrokenRun(text: string): boolean {
  let run = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    run = code === 32 || code === 10 || code === 9 || code === 13 ? 0 : run + 1;
    if (run >= UNBROKEN_RUN_LIMIT) return true;
  }
  return false;
}

export function showsAsPlainText(text: string): boolean {
  return text.length > MARKDOWN_LIMIT || (text.length >= UNBROKEN_RUN_LIMIT && hasUnbrokenRun(text));
}

function activityState(status: string | undefined): string | null {
  if (status === "in_progress") return "Working…";
  if (status === "failed") return "Failed";
  return null;
}

function Activity({ message }: { message: ChatMessage }) {
  const state = activityState(message.status);
  const title = message.role === "thought" ? "Thinking" : visibleControls(message.title ?? "");
  return (
    <>
      <details className="activity">
        <summary>
          <span className="activity-title" title={title}>
            {title}
          </span>{" "}
          {state !== null && <span className="activity-state">{state}</span>}
        </summary>
        {showsAsPlainText(message.text) ? <PlainTextView text={message.text} /> : <pre>{message.text || "No additional details."}</pre>}
      </details>
      <MessageActions message={message} />
    </>
  );
}

function Message({ message }: { message: ChatMessage }) {
  const mine = message.role === "user";
  return (
    <article className={`message ${message.role}`}>
      <div className="message-author">
        <span className="message-avatar">{mine ? "Y" : <BrandSymbol />}</span>
        {mine ? "You" : "Corvane"}
      </div>
      <ErrorBoundary fallback={() => <PlainTextView text={message.text} reason="failed" />}>
        {showsAsPlainText(message.text) ? <PlainTextView text={message.text} /> : <MarkdownView text={message.text} />}
      </ErrorBoundary>
      <MessageActions message={message} />
    </article>
  );
}

export const MessageEntry = memo(function MessageEntry({ message }: { message: ChatMessage }) {
  return (
    <ErrorBoundary fallback={() => <PlainTextView text={message.text} reason="failed" />}>
      {message.role === "thought" || message.role === "tool" ? <Activity message={message} /> : <Message message={message} />}
    </ErrorBoundary>
  );
});
