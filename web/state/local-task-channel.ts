// A MessageChannel for tasks within this page. WebKitGTK routes every MessagePort message
// through another process: about 1.5 ms a message, and more for a new channel. The ACP library
// waits for one such task after each message it reads (and opens a new channel whenever its
// queue ran dry), and React's scheduler yields through one, so a replay of 2,500 updates took
// seconds with the page idle. Messages the page posts to its own window take microseconds:
// this channel delivers through them, in order, each in a task of its own.

const TAG = "corvane:local-task";

type Listener = (event: MessageEvent) => void;

const queue: Array<[LocalPort, unknown]> = [];
let listening = false;

function deliverNext(event: MessageEvent): void {
  // The page has no frames and posts nothing else under this tag; even a stray post would
  // only deliver the next message early, never a message twice or out of order.
  if (event.data !== TAG) return;
  event.stopImmediatePropagation();
  const [port, data] = queue.shift() ?? [];
  if (port && !port.closed) port.dispatch(data);
}

class LocalPort {
  onmessage: Listener | null = null;
  closed = false;
  peer!: LocalPort;
  private readonly listeners = new Set<Listener>();

  postMessage(data?: unknown): void {
    if (this.closed) return;
    queue.push([this.peer, data]);
    window.postMessage(TAG, "*");
  }

  addEventListener(type: string, listener: Listener): void {
    if (type === "message") this.listeners.add(listener);
  }

  removeEventListener(type: string, listener: Listener): void {
    if (type === "message") this.listeners.delete(listener);
  }

  start(): void {}

  close(): void {
    this.closed = true;
    this.peer.closed = true;
  }

  dispatch(data: unknown): void {
    const event = new MessageEvent("message", { data });
    this.onmessage?.(event);
    for (const listener of this.listeners) listener(event);
  }
}

export class LocalTaskChannel {
  readonly port1 = new LocalPort();
  readonly port2 = new LocalPort();

  constructor() {
    this.port1.peer = this.port2;
    this.port2.peer = this.port1;
    if (!listening) {
      listening = true;
      window.addEventListener("message", deliverNext);
    }
  }
}

/** Makes the page's `MessageChannel` the local one; the real ports are never used here. */
export function installLocalTaskChannel(): void {
  Object.defineProperty(window, "MessageChannel", { configurable: true, writable: true, value: LocalTaskChannel });
}
