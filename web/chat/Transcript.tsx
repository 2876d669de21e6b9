// The scrolling middle of the chat: welcome block, messages, thoughts and tool calls, the
// working line and the permission cards. The session core replaces a message object only when
// that message changes, so a streamed chunk re-renders one entry, not the whole conversation;
// and the transcript renders at most once per animation frame, however many updates arrived.

import { useEffect, useLayoutEffect, useReducer, useRef, type ReactElement } from "react";
import type { ChatMessage } from "../state";
import { ApprovalCard } from "./ApprovalCard";
import { BrandSymbol, Icon } from "./icons";
import { MessageEntry } from "./MessageEntry";
import { useFrameState } from "./use-frame-state";

export const SUGGESTIONS = [
  "Explain the Bittensor subnet landscape",
  "Review my subnet project",
  "Help me inspect a metagraph",
] as const;

// Closer to the end than this and the view follows new content.
const FOLLOW_DISTANCE_PX = 80;

// A long conversation is rendered from its end: this many entries at first, and this many
// more each time the view comes this close to the top of what is rendered. Opening one costs
// the render of its end, however long it is, and no Markdown is converted for entries that
// were never brought in.
export const TAIL_ENTRIES = 60;
const EARLIER_DISTANCE_PX = 600;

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

export function Transcript({ chooseProject, suggest }: TranscriptProps) {
  const { status, busy, changing, sessionId, preferences, messages: current, approvals } = useFrameState();
  // While a conversation opens, its replay arrives as thousands of updates over many frames:
  // the transcript keeps what it showed and renders the conversation once it is complete,
  // instead of converting and laying out entries that scroll away a frame later.
  const settled = useRef({ sessionId, messages: current });
  if (!changing) settled.current = { sessionId, messages: current };
  else if (settled.current.sessionId !== sessionId) settled.current = { sessionId, messages: [] };
  const messages = settled.current.messages;
  const scroller = useRef<HTMLDivElement>(null);
  const column = useRef<HTMLDivElement>(null);
  // One element per message object: an unchanged message hands React the very element it had,
  // which it skips without even comparing properties, so a chunk costs one entry's render.
  const entries = useRef(new WeakMap<ChatMessage, ReactElement>());
  // Outside the rendered state, so scrolling never causes a render.
  const stickToBottom = useRef(true);
  // The first rendered entry. At the end it moves with the conversation; scrolled away it
  // stays, so nothing above what is read shifts while messages arrive.
  const shown = useRef({ sessionId, from: 0 });
  const heightBeforeEarlier = useRef<number | null>(null);
  const lastSeen = useRef<ChatMessage | undefined>(undefined);
  const [, rerender] = useReducer((count: number) => count + 1, 0);

  if (stickToBottom.current || shown.current.sessionId !== sessionId) {
    shown.current = { sessionId, from: Math.max(0, messages.length - TAIL_ENTRIES) };
  }
  const from = Math.min(shown.current.from, messages.length);

  const showEarlier = () => {
    if (shown.current.from === 0 || heightBeforeEarlier.current !== null) return;
    heightBeforeEarlier.current = scroller.current?.scrollHeight ?? 0;
    stickToBottom.current = false;
    shown.current.from = Math.max(0, shown.current.from - TAIL_ENTRIES);
    rerender();
  };

  useLayoutEffect(() => {
    stickToBottom.current = true;
  }, [sessionId]);

  useLayoutEffect(() => {
    const element = scroller.current;
    // Entries brought in above: the view keeps showing what it showed.
    if (element && heightBeforeEarlier.current !== null) {
      element.scrollTop += element.scrollHeight - heightBeforeEarlier.current;
      heightBeforeEarlier.current = null;
    }
  }, [from]);

  useLayoutEffect(() => {
    // A message of the user's own, just sent or replayed, brings the view back to the end.
    const last = messages.at(-1);
    if (last !== lastSeen.current && last?.role === "user") stickToBottom.current = true;
    lastSeen.current = last;
    const element = scroller.current;
    if (stickToBottom.current && element) element.scrollTop = element.scrollHeight;
  }, [messages, approvals, from]);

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
    if (element.scrollTop < EARLIER_DISTANCE_PX && shown.current.from > 0) showEarlier();
  };

  return (
    <div className="transcript" ref={scroller} onScroll={onScroll}>
      {current.length === 0 && (
        <Welcome
          workspace={Boolean(preferences.cwd)}
          enabled={status === "ready" && !busy && !changing}
          chooseProject={chooseProject}
          suggest={suggest}
        />
      )}
      <div className="message-column" ref={column}>
        {from > 0 && (
          <button type="button" className="quiet earlier" onClick={showEarlier}>
            Show earlier messages
          </button>
        )}
        {messages.slice(from).map((message) => {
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
