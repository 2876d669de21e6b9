// The scrolling middle of the chat: welcome block, messages, thoughts and tool calls, the
// working line and the permission cards. The session core replaces a message object only when
// that message changes, so a streamed chunk re-renders one entry, not the whole conversation;
// and the transcript renders at most once per animation frame, however many updates arrived.

import { memo, useEffect, useLayoutEffect, useRef, type ReactElement } from "react";
import { answerPermission, type ChatMessage, type PendingApproval } from "../state";
import { BrandSymbol, Icon } from "./icons";
import { MarkdownView } from "./MarkdownView";
import { PlainTextView } from "./PlainTextView";
import { useFrameState } from "./use-frame-state";

export const SUGGESTIONS = [
  "Explain the Bittensor subnet landscape",
  "Review my subnet project",
  "Help me inspect a metagraph",
] as const;

// Closer to the end than this and the view follows new content.
const FOLLOW_DISTANCE_PX = 80;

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

export interface TranscriptProps {
  chooseProject: () => void;
  suggest: (text: string) => void;
}

function Welcome({ workspace, enabled, chooseProject, suggest }: TranscriptProps & { workspace: boolean; enabled: boolean }) {
  return (
    <section className="welcome">
      <div className="welcome-mark">
        <BrandSymbol />
      </div>
      <h2>Explore Bittensor with Corvane</h2>
      <p>Research subnets, understand your stake, and work with the chain. Your keys stay on your machine.</p>
      {workspace ? (
        <div className="suggestions">
          {SUGGESTIONS.map((text) => (
            <button key={text} type="button" className="control" disabled={!enabled} onClick={() => suggest(text)}>
              {text}
              <Icon name="arrow" />
            </button>
          ))}
        </div>
      ) : (
        <>
          <button type="button" className="primary" onClick={chooseProject}>
            Choose a project folder
          </button>
          <small>Corvane can read files and run tools in the project you choose.</small>
        </>
      )}
    </section>
  );
}

function activityState(status: string | undefined): string | null {
  if (status === "in_progress") return "Working…";
  if (status === "failed") return "Failed";
  return null;
}

const MessageEntry = memo(function MessageEntry({ message }: { message: ChatMessage }) {
  if (message.role === "thought" || message.role === "tool") {
    const state = activityState(message.status);
    return (
      <details className="activity">
        <summary>
          {message.role === "thought" ? "Thinking" : message.title} {state !== null && <span>{state}</span>}
        </summary>
        {showsAsPlainText(message.text) ? <PlainTextView text={message.text} /> : <pre>{message.text || "No additional details."}</pre>}
      </details>
    );
  }
  const mine = message.role === "user";
  return (
    <article className={`message ${message.role}`}>
      <div className="message-author">
        <span className="message-avatar">{mine ? "Y" : <BrandSymbol />}</span>
        {mine ? "You" : "Corvane"}
      </div>
      {showsAsPlainText(message.text) ? <PlainTextView text={message.text} /> : <MarkdownView text={message.text} />}
    </article>
  );
});

const ApprovalCard = memo(function ApprovalCard({ approval }: { approval: PendingApproval }) {
  const { toolCall, options } = approval.request;
  return (
    <section className="approval" role="region" aria-label="Permission required">
      <h3>Permission required</h3>
      <p>{toolCall.title ?? "Corvane wants to use a tool."}</p>
      <details>
        <summary>Review details</summary>
        <pre>{JSON.stringify(toolCall, null, 2)}</pre>
      </details>
      <div className="approval-actions">
        {options.map((option) => (
          <button
            key={option.optionId}
            type="button"
            className={option.kind.startsWith("reject") ? "control" : "primary"}
            onClick={() => answerPermission(approval.id, option.optionId)}
          >
            {option.name}
          </button>
        ))}
      </div>
    </section>
  );
});

export function Transcript({ chooseProject, suggest }: TranscriptProps) {
  const { status, busy, changing, sessionId, preferences, messages, approvals } = useFrameState();
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  // One element per message object: an unchanged message hands React the very element it had,
  // which it skips without even comparing properties, so a chunk costs one entry's render.
  const entries = useRef(new WeakMap<ChatMessage, ReactElement>());
  // Outside the rendered state, so scrolling never causes a render.
  const stickToBottom = useRef(true);

  useLayoutEffect(() => {
    stickToBottom.current = true;
  }, [sessionId]);

  useLayoutEffect(() => {
    if (messages.at(-1)?.role === "user") stickToBottom.current = true;
    const element = scroller.current;
    if (stickToBottom.current && element) element.scrollTop = element.scrollHeight;
  }, [messages, approvals]);

  // A window resize, an entry laid out for the first time or a font arriving changes the
  // heights without a render: the view still keeps to the end when it was there.
  useEffect(() => {
    const element = scroller.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      if (stickToBottom.current) element.scrollTop = element.scrollHeight;
    });
    observer.observe(element);
    if (column.current) observer.observe(column.current);
    return () => observer.disconnect();
  }, []);

  const onScroll = () => {
    const element = scroller.current!;
    stickToBottom.current = element.scrollHeight - element.scrollTop - element.clientHeight < FOLLOW_DISTANCE_PX;
  };

  return (
    <div className="transcript" ref={scroller} onScroll={onScroll}>
      {messages.length === 0 && (
        <Welcome
          workspace={Boolean(preferences.cwd)}
          enabled={status === "ready" && !busy && !changing}
          chooseProject={chooseProject}
          suggest={suggest}
        />
      )}
      <div className="message-column" ref={column}>
        {messages.map((message) => {
          let entry = entries.current.get(message);
          if (!entry) {
            entry = <MessageEntry key={message.id} message={message} />;
            entries.current.set(message, entry);
          }
          return entry;
        })}
        {busy && (
          <div className="working" role="status">
            <span className="pulse" />
            Corvane is working…
          </div>
        )}
        {approvals.map((approval) => (
          <ApprovalCard key={approval.id} approval={approval} />
        ))}
      </div>
    </div>
  );
}
