// The scrolling middle of the chat: welcome block, messages, thoughts and tool calls, the
// working line and the permission cards. The session core replaces a message object only when
// that message changes, so a streamed chunk re-renders one entry, not the whole conversation;
// and the transcript renders at most once per animation frame, however many updates arrived.

import { memo, useLayoutEffect, useMemo, useRef, type KeyboardEvent, type ReactElement } from "react";
import type { ChatMessage } from "../state";
import { ApprovalCard } from "./ApprovalCard";
import { BrandSymbol, Icon } from "./icons";
import { MessageEntry } from "./MessageEntry";
import { useFrameState } from "./use-frame-state";
import { gapProps, useWindowedList } from "./use-windowed-list";

const SUGGESTIONS = [
  "Explain the Bittensor subnet landscape",
  "Review my subnet project",
  "Help me inspect a metagraph",
] as const;

// Closer to the end than this and the view follows new content.
const FOLLOW_DISTANCE_PX = 80;
// A scroll this soon after the reader's wheel, key or touch is theirs (a key's smooth scroll lasts a while).
const READER_MOVE_MS = 1_000;

// Heights assumed for entries not laid out yet: a closed activity line, or a message by its length.
const ACTIVITY_ESTIMATE_PX = 48;
const MESSAGE_BASE_PX = 90;
const MESSAGE_PX_PER_CHARACTER = 0.3;
const MESSAGE_ESTIMATE_LIMIT_PX = 4000;

function estimatedHeight(message: ChatMessage | undefined): number {
  if (!message) return MESSAGE_BASE_PX;
  if (message.role === "thought" || message.role === "tool") return ACTIVITY_ESTIMATE_PX;
  return Math.min(MESSAGE_ESTIMATE_LIMIT_PX, MESSAGE_BASE_PX + message.text.length * MESSAGE_PX_PER_CHARACTER);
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

// Memoised: the chat frame renders again for every key typed into the conversation search.
export const Transcript = memo(function Transcript({ chooseProject, suggest }: TranscriptProps) {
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
  // One element per message object and place: an unchanged message hands React the very
  // element it had, which it skips without even comparing properties, so a chunk costs one
  // entry's render.
  const entries = useRef(new WeakMap<ChatMessage, { index: number; element: ReactElement }>());
  // Outside the rendered state, so scrolling never causes a render.
  const stickToBottom = useRef(true);
  const lastSeen = useRef<ChatMessage | undefined>(undefined);
  const keys = useMemo(() => messages.map((message) => message.id), [messages]);
  const estimate = (index: number) => estimatedHeight(messages[index]);

  // A conversation opened, or a message of the user's own just sent or replayed: to the end.
  const shownSession = useRef(sessionId);
  if (shownSession.current !== sessionId) {
    shownSession.current = sessionId;
    stickToBottom.current = true;
  }
  const last = messages.at(-1);
  if (last !== lastSeen.current && last?.role === "user") stickToBottom.current = true;
  lastSeen.current = last;

  // Before the list's own listener, which reads the flag. Only a move up lets go of the end,
  // and only one the reader made: entries measured taller than their estimate grow the list
  // under a view that kept to the end, and an entry measured shorter makes the browser pull the
  // view back, whose scroll event may arrive only after new content grew the list again. So a
  // move up counts when the reader just used the wheel, a key, the pointer or a finger, or when
  // the content kept its height since it was last seen (a script moving the view).
  useLayoutEffect(() => {
    const element = scroller.current!;
    const list = column.current!;
    let lastTop = element.scrollTop;
    let lastHeight = element.scrollHeight;
    let readerMoved = Number.NEGATIVE_INFINITY;
    let pointerHeld = false;
    const onInput = () => {
      readerMoved = performance.now();
    };
    // A pointer let go counts only when it was pressed here (a drag of the scroll bar): the
    // click that sent a prompt is no move of the view, and the reply may come in at once.
    const onPointer = (event: Event) => {
      const pressed = event.type === "pointerdown";
      if (pressed || pointerHeld) onInput();
      pointerHeld = pressed;
    };
    const onScroll = () => {
      const { scrollTop, scrollHeight, clientHeight } = element;
      const byReader = pointerHeld || performance.now() - readerMoved < READER_MOVE_MS || scrollHeight === lastHeight;
      if (scrollHeight - scrollTop - clientHeight < FOLLOW_DISTANCE_PX) stickToBottom.current = true;
      else if (scrollTop < lastTop && byReader) stickToBottom.current = false;
      lastTop = scrollTop;
      lastHeight = scrollHeight;
    };
    const observer =
      typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(() => (lastHeight = element.scrollHeight));
    observer?.observe(list);
    const inputs = ["wheel", "keydown", "touchmove"] as const;
    for (const type of inputs) element.addEventListener(type, onInput, { passive: true });
    element.addEventListener("pointerdown", onPointer, { passive: true });
    for (const type of ["pointerup", "pointercancel"]) addEventListener(type, onPointer, { passive: true });
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => {
      observer?.disconnect();
      for (const type of inputs) element.removeEventListener(type, onInput);
      element.removeEventListener("pointerdown", onPointer);
      for (const type of ["pointerup", "pointercancel"]) removeEventListener(type, onPointer);
      element.removeEventListener("scroll", onScroll);
    };
  }, []);
  // An opened conversation shows its last screenful first, the entries around it a frame later.
  const pieces = useWindowedList({
    scroller,
    list: column,
    keys,
    estimate,
    atEnd: () => stickToBottom.current,
    firstOverscan: 0,
  });

  // Home and End go to the very ends at once: the browser's own scroll would aim at an end
  // computed from estimated heights, which moves as the entries there are measured.
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== "Home" && event.key !== "End") return;
    const element = scroller.current!;
    event.preventDefault();
    stickToBottom.current = event.key === "End";
    element.scrollTop = event.key === "End" ? element.scrollHeight : 0;
  };

  useLayoutEffect(() => {
    const element = scroller.current;
    if (stickToBottom.current && element) element.scrollTop = element.scrollHeight;
  }, [messages, approvals, busy]);

  return (
    // Focusable, so the keys that scroll (arrows, Page Up/Down, Home, End) keep reaching it
    // after a click inside, also when the clicked entry has since left the rendered window.
    <div className="transcript" ref={scroller} tabIndex={0} aria-label="Transcript" onKeyDown={onKeyDown}>
      {current.length === 0 && (
        <Welcome
          workspace={Boolean(preferences.cwd)}
          enabled={status === "ready" && !busy && !changing}
          chooseProject={chooseProject}
          suggest={suggest}
        />
      )}
      <div className="message-column" ref={column}>
        {pieces.map((piece, position) => {
          if (piece.index === undefined) return <div key={`gap-${position}`} {...gapProps(piece.gap ?? 0)} />;
          const message = messages[piece.index];
          let entry = entries.current.get(message);
          if (!entry || entry.index !== piece.index) {
            entry = {
              index: piece.index,
              element: (
                <div key={message.id} className="transcript-entry" data-index={piece.index}>
                  <MessageEntry message={message} />
                </div>
              ),
            };
            entries.current.set(message, entry);
          }
          return entry.element;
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
});
