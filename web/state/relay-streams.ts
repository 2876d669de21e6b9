// The byte streams that carry newline-delimited JSON between the ACP library and the host relay.

const encoder = new TextEncoder();

/**
 * The engine's standard output as the library reads it: each relayed line becomes its bytes and
 * a line feed. Ending or failing it keeps the lines already pushed: they are read first.
 */
export class IncomingLines {
  readonly stream: ReadableStream<Uint8Array>;
  private controller!: ReadableStreamDefaultController<Uint8Array>;
  private open = true;
  private failure: Error | undefined;

  constructor() {
    this.stream = new ReadableStream<Uint8Array>({
      start: (controller) => {
        this.controller = controller;
      },
      // Called once the reader has taken every queued line.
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
    if (this.open) this.controller.enqueue(encoder.encode(`${line}\n`));
  }

  end(): void {
    if (!this.open) return;
    this.open = false;
    this.controller.close();
  }

  fail(failure: Error): void {
    if (!this.open) return;
    this.open = false;
    // `error()` would drop the queued lines, so it waits for the reader to drain them.
    if ((this.controller.desiredSize ?? 0) > 0) this.controller.error(failure);
    else this.failure = failure;
  }
}

/**
 * The writable end that the library writes its messages into. Each non-blank line goes to
 * `send` on its own, and the next one only after `send` has answered, so the host receives the
 * messages strictly one at a time and in order. A failed `send` fails the stream with an Error
 * (the host fails with plain text), which closes the library's connection with that text.
 */
export function outgoingLines(send: (line: string) => Promise<unknown>): WritableStream<Uint8Array> {
  const decoder = new TextDecoder();
  let pending = "";
  return new WritableStream<Uint8Array>({
    async write(chunk) {
      pending += decoder.decode(chunk, { stream: true });
      let end: number;
      while ((end = pending.indexOf("\n")) >= 0) {
        const line = pending.slice(0, end);
        pending = pending.slice(end + 1);
        if (!/\S/.test(line)) continue;
        try {
          await send(line);
        } catch (failure) {
          throw failure instanceof Error ? failure : new Error(String(failure));
        }
      }
    },
  });
}
