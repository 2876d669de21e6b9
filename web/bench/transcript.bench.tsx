// Transcript rendering costs: a long reply streamed in 5,000 chunks and a conversation of 500
// messages, each against rendering the final content once. Streaming should stay near the cost
// of rendering the text once, with a per-chunk cost that does not grow with the text's length.

import "../chat/testing/dom-compat";
import { createRoot, type Root } from "react-dom/client";
import { flushSync } from "react-dom";
import { it } from "vitest";
import { renderMarkdown } from "../chat/markdown";
import { Transcript } from "../chat/Transcript";
import { applySessionUpdate, appStore, patchState, type ChatMessage } from "../state";

const initial = appStore.get();
const noop = () => {};

let root: Root | undefined;

function cleanup(): void {
  root?.unmount();
  root = undefined;
  document.body.replaceChildren();
}

/** Runs an update and commits the render it causes before returning, as a browser frame would. */
function act(run: () => void): void {
  flushSync(run);
}

function reset(messages: ChatMessage[] = []): void {
  cleanup();
  appStore.set({ ...initial, status: "ready", sessionId: "s1", preferences: { cwd: "/work" }, messages });
}

function mount(): void {
  const container = document.body.appendChild(document.createElement("div"));
  root = createRoot(container);
  flushSync(() => root!.render(<Transcript chooseProject={noop} suggest={noop} />));
}

function chunk(kind: "agent_message_chunk" | "user_message_chunk", text: string): void {
  applySessionUpdate("s1", { sessionUpdate: kind, content: { type: "text", text } });
}

const words = "subnet stake validator miner emission weights metagraph hotkey coldkey registration".split(" ");

/** A reply of headings, paragraphs, lists and code blocks, cut into chunks of a word or two. */
function replyChunks(count: number): string[] {
  const pieces: string[] = [];
  let n = 0;
  const word = () => words[n++ % words.length];
  while (pieces.length < count) {
    const section = pieces.length % 4;
    if (section === 0) pieces.push(`\n\n## Part ${pieces.length}\n\n`);
    for (let i = 0; i < 40; i++) pieces.push(`${word()} `);
    pieces.push("**bold** and `code`.\n\n");
    for (let i = 0; i < 5; i++) pieces.push(`- ${word()} `, `${word()}`);
    pieces.push("\n```python\n");
    for (let i = 0; i < 6; i++) pieces.push(`x = "${word()}"\n`);
    pieces.push("```\n\n");
  }
  return pieces.slice(0, count);
}

function time(run: () => void): number {
  const start = performance.now();
  run();
  return performance.now() - start;
}

/** The cheapest of a few runs, so one-time warm-up does not count against the baseline. */
function renderOnce(messages: ChatMessage[]): number {
  let best = Infinity;
  for (let i = 0; i < 3; i++) {
    reset(messages);
    best = Math.min(best, time(mount));
  }
  return best;
}

const ms = (value: number) => `${value.toFixed(1)} ms`;
const us = (value: number) => `${(value * 1000).toFixed(1)} µs`;

it("stream_5000_chunks", () => {
  const chunks = replyChunks(5000);
  const text = chunks.join("");
  const prompt: ChatMessage = { id: "0", role: "user", text: "Explain subnets" };

  // Warm up the code paths once on a shorter stream.
  reset([prompt]);
  mount();
  for (const piece of chunks.slice(0, 500)) act(() => chunk("agent_message_chunk", piece));

  reset([prompt]);
  mount();
  const perThousand: number[] = [];
  let total = 0;
  for (let start = 0; start < chunks.length; start += 1000) {
    const spent = time(() => {
      for (const piece of chunks.slice(start, start + 1000)) act(() => chunk("agent_message_chunk", piece));
    });
    perThousand.push(spent);
    total += spent;
  }
  if (appStore.get().messages.at(-1)?.text !== text) throw new Error("the streamed reply is not the whole text");

  const streamedHtml = document.querySelector(".message.assistant .markdown")!.innerHTML;
  const once = renderOnce([prompt, { id: "1", role: "assistant", text, status: "complete" }]);
  // The streamed view must be exactly what converting the final text once gives.
  if (document.querySelector(".message.assistant .markdown")!.innerHTML !== streamedHtml) {
    throw new Error("the streamed reply differs from the reply rendered once");
  }
  // What converting the whole text for every chunk would cost, sampled every 250th chunk.
  let whole = 0;
  for (let end = 250; end <= chunks.length; end += 250) {
    const prefix = chunks.slice(0, end).join("");
    whole += time(() => renderMarkdown(prefix)) * 250;
  }

  console.log(`stream_5000_chunks: ${ms(total)} total, ${us(total / chunks.length)} per chunk (${text.length} characters)`);
  console.log(
    `stream_5000_chunks per chunk by thousand: ${perThousand.map((spent) => us(spent / 1000)).join(", ")}\n`,
  );
  console.log(`stream_5000_chunks render_once: ${ms(once)}`);
  console.log(`stream_5000_chunks ratio: ${(total / once).toFixed(1)}x`);
  console.log(`stream_5000_chunks whole_text_per_chunk (estimate, for comparison): ${ms(whole)}`);
});

it("conversation_500", () => {
  const turns: Array<["user_message_chunk" | "agent_message_chunk", string]> = [];
  for (let i = 0; i < 500; i++) {
    const body = `Message ${i} about ${words[i % words.length]}: *stake* and **weights**, see \`btcli\`.\n\n- one\n- two`;
    turns.push([i % 2 === 0 ? "user_message_chunk" : "agent_message_chunk", body]);
  }

  // A conversation replayed as it is loaded: each message arrives as its own update.
  reset();
  mount();
  for (const [kind, body] of turns.slice(0, 100)) act(() => chunk(kind, body));
  reset();
  mount();
  const replay = time(() => {
    for (const [kind, body] of turns) act(() => chunk(kind, body));
  });
  const messages = appStore.get().messages;
  if (messages.length !== 500) throw new Error(`expected 500 messages, got ${messages.length}`);

  // Streaming at the end of a long conversation re-renders only the growing message.
  patchState({ messages: [...messages, { id: "tail", role: "assistant", text: "", status: "streaming" }] });
  const tail = time(() => {
    for (let i = 0; i < 500; i++) act(() => chunk("agent_message_chunk", `${words[i % words.length]} `));
  });

  const once = renderOnce(messages);
  console.log(`conversation_500: ${ms(replay)} total, ${us(replay / 500)} per message`);
  console.log(`conversation_500 render_once: ${ms(once)}`);
  console.log(`conversation_500 ratio: ${(replay / once).toFixed(1)}x`);
  console.log(`conversation_500 chunk_after_500_messages: ${us(tail / 500)} per chunk`);
  cleanup();
});
