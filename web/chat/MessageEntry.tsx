// One transcript entry: a thought or tool call as collapsible details, or a message of the
// user or the agent. Each sits inside an error boundary of its own: should one fail to render,
// it shows as plain text and the rest of the conversation stays.

import { memo, type ReactNode } from "react";
import { insertsOf, turnEndOf, type ChatMessage, type MessageInsert, type NotedStopReason } from "../state";
import { ErrorBoundary } from "../app/ErrorBoundary";
import { ContentBlockView } from "./content/ContentBlockView";
import { ToolCallCard } from "./content/ToolCallCard";
import { boundCombiningRuns } from "./combining-marks";
import { BrandSymbol } from "./icons";
import { MarkdownView } from "./MarkdownView";
import { MessageActions } from "./MessageActions";
import { PlainTextView } from "./PlainTextView";

// Past this size, or with a run this long without white space, a message is not converted
// from Markdown: converting and laying it out would hold the window up for seconds.
const MARKDOWN_LIMIT = 100_000;
const UNBROKEN_RUN_LIMIT = 20_000;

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
  if (message.role === "tool") {
    return (
      <>
        <ToolCallCard message={message} state={state} />
        <MessageActions message={message} />
      </>
    );
  }
  const title = "Thinking";
  return (
    <>
      <details className="activity">
        <summary>
          <span className="activity-title" title={title}>
            {title}
          </span>{" "}
          {state !== null && <span className="activity-state">{state}</span>}
        </summary>
        {showsAsPlainText(message.text) ? (
          <PlainTextView text={message.text} />
        ) : (
          <pre>{boundCombiningRuns(message.text) || "No additional details."}</pre>
        )}
      </details>
      <MessageActions message={message} />
    </>
  );
}

export function FormattedText({ text }: { text: string }) {
  return showsAsPlainText(text) ? <PlainTextView text={text} /> : <MarkdownView text={text} />;
}

/** The text in its pieces with each block in its place between them. */
function withInserts(text: string, inserts: readonly MessageInsert[]): ReactNode[] {
  const parts: ReactNode[] = [];
  let from = 0;
  inserts.forEach((insert, index) => {
    const at = Math.min(Math.max(insert.at, from), text.length);
    if (at > from) parts.push(<FormattedText key={`text-${index}`} text={text.slice(from, at)} />);
    parts.push(
      <div key={`block-${index}`} className="message-block">
        <ContentBlockView block={insert.block} />
      </div>,
    );
    from = at;
  });
  if (from < text.length) parts.push(<FormattedText key="text-end" text={text.slice(from)} />);
  return parts;
}

const TURN_END_TEXTS: Record<NotedStopReason, string> = {
  refusal: "The agent declined to continue this turn.",
  max_tokens: "The reply stopped: the agent reached its limit of tokens for one reply.",
  max_turn_requests: "The turn stopped: the agent reached its limit of requests for one turn.",
};

function TurnEnd({ message }: { message: ChatMessage }) {
  const reason = turnEndOf(message);
  return reason ? <p className="turn-end">{TURN_END_TEXTS[reason]}</p> : null;
}

function Message({ message }: { message: ChatMessage }) {
  const mine = message.role === "user";
  const inserts = insertsOf(message);
  return (
    <article className={`message ${message.role}`}>
      <div className="message-author">
        <span className="message-avatar">{mine ? "Y" : <BrandSymbol />}</span>
        {mine ? "You" : "Corvane"}
      </div>
      <ErrorBoundary fallback={() => <PlainTextView text={message.text} reason="failed" />}>
        {inserts.length === 0 ? <FormattedText text={message.text} /> : withInserts(message.text, inserts)}
      </ErrorBoundary>
      <MessageActions message={message} />
    </article>
  );
}

export const MessageEntry = memo(function MessageEntry({ message }: { message: ChatMessage }) {
  return (
    <ErrorBoundary fallback={() => <PlainTextView text={message.text} reason="failed" />}>
      {message.role === "thought" || message.role === "tool" ? <Activity message={message} /> : <Message message={message} />}
      <TurnEnd message={message} />
    </ErrorBoundary>
  );
});
