// The message streams that carry ACP between the library and the host relay. The host hands
// over whole lines as text, so each is parsed here once and the library reads the message
// itself: no line round-trips through bytes, a decoder and a line splitter. What the library's
// newline-delimited stream does with a bad line is kept exactly, except that a batch closes
// the connection.

import { DEFAULT_MAX_MESSAGE_BYTES, MessageTooLargeError, RequestError, type AnyMessage } from "@agentclientprotocol/sdk";

export const BATCH_CLOSE_TEXT = "JSON-RPC batches are not supported on this connection";

function asError(failure: unknown): Error {
  return failure instanceof Error ? failure : new Error(String(failure));
}

/**
 * Whether a line's UTF-8 length, as the library's line splitter counts it (one final CR left
 * out), is over the limit. Counted, not encoded: encoding a line of tens of megabytes would
 * copy it and hold the page for a third of a second.
 */
function exceedsLimit(line: string, maxMessageBytes: number): boolean {
  // A UTF-16 unit takes at most three bytes, so only very long lines need counting.
  if (line.length * 3 <= maxMessageBytes) return false;
  const end = line.endsWith("\r") ? line.length - 1 : line.length;
  if (end > maxMessageBytes) return true;
  // Up to the first unit past ASCII, one byte each; most long lines (base64 data) have none.
  const firstWide = line.search(/[\u0080-\uffff]/);
  if (firstWide < 0 || firstWide >= end) return false;
  let bytes = firstWide;
  for (let i = firstWide; i < end; i++) {
    const unit = line.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit < 0xdc00 && i + 1 < end && (line.charCodeAt(i + 1) & 0xfc00) === 0xdc00) {
      // A surrogate pair: one four-byte character.
      bytes += 4;
      i++;
    } else bytes += 3; // also a lone surrogate, which the encoder writes as U+FFFD
    if (bytes > maxMessageBytes) return true;
  }
  return false;
}

/**
 * The messages the library writes, each handed to `send` as one line of JSON text without a
 * line feed; the next only after `send` has answered, so the host receives them strictly one
 * at a time and in order. A failed `send` fails this and every later write with an Error (the
 * host fails with plain text), which closes the library's connection with that text.
 */
export class OutgoingMessages {
  readonly stream: WritableStream<AnyMessage>;
  private tail: Promise<void> = Promise.resolve();
  private failure: Error | undefined;

  constructor(private readonly send: (line: string) => Promise<unknown>) {
    this.stream = new WritableStream<AnyMessage>({ write: (message) => this.write(message) });
  }

  /** Queues a message behind every one written before it. */
  write(message: AnyMessage): Promise<void> {
    const written = this.tail.then(async () => {
      if (this.failure) throw this.failure;
      try {
        await this.send(JSON.stringify(message));
      } catch (failure) {
        this.failure = asError(failure);
        throw this.failure;
      }
    });
    this.tail = written.catch(() => {});
    return written;
  }
}

function protocolError(error: RequestError): AnyMessage {
  return { jsonrpc: "2.0", id: null, error: error.toErrorResponse() };
}

const CHUNK_KINDS = new Set(["agent_message_chunk", "agent_thought_chunk", "user_message_chunk"]);

type TextChunk = { params: { sessionId: string; update: { sessionUpdate: string; content: { text: string } } } };

function hasExactly(value: unknown, keys: string[]): value is Record<string, unknown> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return false;
  const own = Object.keys(value);
  return own.length === keys.length && keys.every((key) => Object.hasOwn(value, key));
}

type Fields = Record<string, unknown> | null | undefined;

/** A `session/update` chunk of text and nothing else, so one with two texts means the same. */
function isTextChunk(message: unknown): message is TextChunk {
  // The values first, which turn most messages away at once; then that they have no other keys.
  const params = (message as Fields)?.params as Fields;
  const update = params?.update as Fields;
  const content = update?.content as Fields;
  if ((message as Fields)?.method !== "session/update" || typeof params?.sessionId !== "string") return false;
  if (typeof update?.sessionUpdate !== "string" || !CHUNK_KINDS.has(update.sessionUpdate)) return false;
  if (content?.type !== "text" || typeof content.text !== "string") return false;
  return (
    hasExactly(message, ["jsonrpc", "method", "params"]) &&
    message.jsonrpc === "2.0" &&
    hasExactly(params, ["sessionId", "update"]) &&
    hasExactly(update, ["sessionUpdate", "content"]) &&
    hasExactly(content, ["type", "text"])
  );
}

/**
 * The engine's standard output as the library reads it: one message per relayed line. Blank
 * lines are skipped; a line that is not JSON, or JSON that is not an object, is answered
 * through `answers` as the library would; a batch or a line over the size limit closes the
 * stream. Ending or failing it keeps the messages already pushed: they are read first.
 *
 * The library validates and dispatches one message per task, the largest cost of a replay or a
 * fast reply. A text chunk that arrives while the chunk before it still waits unread, for the
 * same conversation and of the same kind, is joined to it: the transcript grows by the same
 * text either way, and the library has one message less to handle.
 */
export class IncomingMessages {
  readonly stream: ReadableStream<AnyMessage>;
  private controller!: ReadableStreamDefaultController<AnyMessage>;
  private open = true;
  private failure: Error | undefined;
  /** The last message queued, when it is a text chunk. */
  private lastQueuedChunk: TextChunk | undefined;

  constructor(
    private readonly answers: OutgoingMessages,
    private readonly maxMessageBytes: number = DEFAULT_MAX_MESSAGE_BYTES,
    /** Lines that are not JSON-RPC messages: never answered (an agent may read an answer as input). */
    private readonly onText: ((line: string) => void) | undefined = undefined,
    /** Sees each message before the library does, as it arrived. */
    private readonly inspect: ((message: Record<string, unknown>) => void) | undefined = undefined,
  ) {
    this.stream = new ReadableStream<AnyMessage>({
      start: (controller) => {
        this.controller = controller;
      },
      // Called once the reader has taken every queued message.
      pull: (controller) => {
        if (this.failure) controller.error(this.failure);
      },
      cancel: () => {
        this.open = false;
      },
    });
  }

  get isOpen(): boolean {
    return this.open;
  }

  push(line: string): void {
    if (!this.open) return;
    if (exceedsLimit(line, this.maxMessageBytes)) {
      this.fail(new MessageTooLargeError(this.maxMessageBytes));
      return;
    }
    const text = line.trim();
    if (!text) return;
    let message: unknown;
    try {
      message = JSON.parse(text);
    } catch {
      if (this.onText) this.onText(text);
      else this.answer(RequestError.parseError());
      return;
    }
    // The library would answer a batch and go on; this client closes instead.
    if (Array.isArray(message)) this.fail(new Error(BATCH_CLOSE_TEXT));
    else if (typeof message === "object" && message !== null) {
      this.inspect?.(message as Record<string, unknown>);
      this.enqueue(message as AnyMessage);
    } else if (this.onText) this.onText(text);
    else this.answer(RequestError.invalidRequest(message));
  }

  private enqueue(message: AnyMessage): void {
    const chunk = isTextChunk(message);
    const last = this.lastQueuedChunk;
    // The queue holds messages only while the library is not waiting for one; its last message
    // is then the last one queued.
    const unread = (this.controller.desiredSize ?? 1) < 1;
    if (unread && chunk && last) {
      const [before, after] = [last.params, message.params];
      if (before.sessionId === after.sessionId && before.update.sessionUpdate === after.update.sessionUpdate) {
        before.update.content.text += after.update.content.text;
        return;
      }
    }
    this.controller.enqueue(message);
    // Nothing changes a queued message but a join, which keeps it a text chunk.
    this.lastQueuedChunk = chunk ? message : undefined;
  }

  end(): void {
    if (!this.open) return;
    this.open = false;
    this.controller.close();
  }

  fail(failure: Error): void {
    if (!this.open) return;
    this.open = false;
    // `error()` would drop the queued messages, so it waits for the reader to drain them.
    if ((this.controller.desiredSize ?? 0) > 0) this.controller.error(failure);
    else this.failure = failure;
  }

  /** An answer the engine cannot be given closes the connection, as any failed write does. */
  private answer(error: RequestError): void {
    this.answers.write(protocolError(error)).catch((failure: unknown) => this.fail(asError(failure)));
  }
}
