// Markdown conversions for the message views. Every text is converted whole, in a worker, one
// conversion at a time, each within a time budget; the page only sanitises the result. A
// conversion that overruns its budget or fails ends as plain text, and a worker that overran is
// replaced, so no reply can hold up or take down the window.
//
// A view asks through a `ConversionSlot`: while its conversion runs, only the latest text it
// was given waits behind it (a streaming reply skips the texts that a newer one replaced), and
// it shows each result as it arrives, every one the conversion of one whole text.

import { CONTINUED_PARAGRAPH, CONTINUED_PARAGRAPH_CLASS } from "./continued-paragraph";
import { beyondLayoutLimits, ELEMENT_LIMIT, NESTING_LIMIT, showsNothing } from "./markdown-limits";
import { sanitizeToFragment, serializeFragment } from "./markdown-sanitize";
import { type PartwiseSanitizing, sanitizeInParts } from "./sanitize-in-parts";
import type { ConversionAnswer, ConversionRequest } from "./markdown-worker";

/** Longest time one conversion may take in the worker, from when the worker took it up. */
export const CONVERSION_BUDGET_MS = 2_000;
/** Longest time a worker may take to load and take up a text. */
export const WORKER_START_LIMIT_MS = 30_000;
/**
 * How long a worker that no view needs any more is kept: views swapped in one render (another
 * conversation opened) keep it, an empty chat gives its heap back.
 */
export const UNNEEDED_WORKER_MS = 1_000;
/** Converted HTML longer than this is not sanitised and laid out on the page. */
const HTML_LIMIT = 1_500_000;
/**
 * Characters of HTML sanitised in one task: the sanitiser takes some milliseconds per thousand
 * (8,000 headings took half a second at once), so a long reply is sanitised a few pieces a task.
 */
const SANITIZE_SLICE = 8_000;

export type PlainReason = "slow" | "failed" | "large" | "deep" | "empty";
/** A text's sanitised HTML, in the pieces it was converted in, or why it shows as plain text. */
export type Conversion = { pieces: readonly string[] } | { plain: PlainReason };

const lengthOf = (pieces: readonly string[]) => pieces.reduce((sum, piece) => sum + piece.length, 0);

export interface ConversionWorker {
  onmessage: ((event: MessageEvent<ConversionAnswer>) => void) | null;
  onerror: ((event: Event) => void) | null;
  postMessage(request: ConversionRequest): void;
  terminate(): void;
}

function startWorker(): ConversionWorker {
  return new Worker(new URL("./markdown-worker.ts", import.meta.url), { type: "module" }) as ConversionWorker;
}

let workerFactory: () => ConversionWorker = startWorker;

/** Tests run the conversions in a stand-in of their own. */
export function setConversionWorker(factory: () => ConversionWorker): void {
  workerFactory = factory;
  resetConversions();
}

// ---- The cache: the result of every text that is shown, least recently used first, bounded
// by the characters it holds, so reopening a conversation converts nothing again.

const CACHE_CHARACTERS = 8_000_000;
const converted = new Map<string, Conversion>();
let cachedCharacters = 0;

function sizeOf(text: string, conversion: Conversion): number {
  return text.length + ("pieces" in conversion ? lengthOf(conversion.pieces) : 0);
}

function remember(text: string, conversion: Conversion): void {
  if (sizeOf(text, conversion) > CACHE_CHARACTERS / 8) return;
  forget(text);
  converted.set(text, conversion);
  cachedCharacters += sizeOf(text, conversion);
  for (const [oldest, old] of converted) {
    if (cachedCharacters <= CACHE_CHARACTERS) break;
    converted.delete(oldest);
    cachedCharacters -= sizeOf(oldest, old);
  }
}

function forget(text: string): void {
  const old = converted.get(text);
  if (old === undefined) return;
  converted.delete(text);
  cachedCharacters -= sizeOf(text, old);
}

/** The known result for this text, taken back to the most recent end. */
export function cachedConversion(text: string): Conversion | undefined {
  const known = converted.get(text);
  if (known !== undefined) remember(text, known);
  return known;
}

// ---- The worker and its queue.

interface Job {
  text: string;
  slot: ConversionSlot;
}

const queue: Job[] = [];
let worker: ConversionWorker | null = null;
let running: { job: Job; id: number; timer: ReturnType<typeof setTimeout> } | null = null;
let nextId = 0;
let openSlots = 0;
let releaseTimer: ReturnType<typeof setTimeout> | null = null;

function replaceWorker(): void {
  worker?.terminate();
  worker = null;
}

/** Once no view is left to convert for, the worker ends; the next text starts a new one. */
function releaseWhenUnneeded(): void {
  if (openSlots > 0 || worker === null || releaseTimer !== null || !conversionsIdle()) return;
  releaseTimer = setTimeout(() => {
    releaseTimer = null;
    if (openSlots === 0 && conversionsIdle()) replaceWorker();
  }, UNNEEDED_WORKER_MS);
}

/** A new worker; once replaced, whatever it still says is not heard. */
function newWorker(): ConversionWorker {
  const own = workerFactory();
  own.onmessage = (event) => {
    if (own === worker) answered(event.data);
  };
  // The worker could not load or died: what it held ends as plain text.
  own.onerror = () => {
    if (own !== worker) return;
    replaceWorker();
    settle({ plain: "failed" });
  };
  return own;
}

/** The running conversion has overrun its limit: its worker is replaced and the text is plain. */
function overrun(reason: PlainReason): void {
  replaceWorker();
  settle({ plain: reason });
}

function settle(conversion: Conversion): void {
  if (!running) return;
  const { job, timer } = running;
  clearTimeout(timer);
  running = null;
  remember(job.text, conversion);
  job.slot.settled(job.text, conversion);
  startNext();
  releaseWhenUnneeded();
}

/**
 * The sanitised result of PIECES, handed to DONE: plain text when the page would build too
 * much, or nothing visible. The pieces are sanitised a slice a task, the first at once, and a
 * piece longer than a slice in parts of its own (sanitize-in-parts.ts); the limits count what
 * all of them build. A later piece that begins a paragraph continuing the one before (only the
 * converter writes one there) gets back the class the sanitiser removed.
 */
function sanitizeBySlices(text: string, pieces: readonly string[], done: (conversion: Conversion) => void): void {
  if (lengthOf(pieces) > HTML_LIMIT) return done({ plain: "large" });
  const kept: string[] = [];
  let elements = 0;
  let showsSomething = false;
  let inParts: PartwiseSanitizing | null = null;
  // The limit NODES pass, placed DEPTH elements deep in their piece; null when within them.
  const beyondLimits = (nodes: DocumentFragment, depth: number) => {
    const limit = beyondLayoutLimits(nodes, {
      elementLimit: ELEMENT_LIMIT - elements,
      nestingLimit: NESTING_LIMIT - depth,
      counted: (count) => (elements += count),
    });
    showsSomething ||= !limit && !showsNothing(nodes);
    return limit;
  };
  const keep = (tree: DocumentFragment) => {
    const piece = pieces[kept.length];
    if (kept.length > 0 && piece.startsWith(CONTINUED_PARAGRAPH) && tree.firstChild instanceof HTMLParagraphElement)
      tree.firstChild.classList.add(CONTINUED_PARAGRAPH_CLASS);
    kept.push(serializeFragment(tree));
  };
  const slice = () => {
    try {
      let spent = 0;
      while (kept.length < pieces.length && spent < SANITIZE_SLICE) {
        const piece = pieces[kept.length];
        if (inParts) {
          const part = inParts.next();
          if (!part) {
            keep(inParts.tree);
            inParts = null;
            continue;
          }
          const limit = beyondLimits(part.nodes, part.depth);
          if (limit) return done({ plain: limit });
          part.place();
          spent += part.characters;
        } else if (piece.length > SANITIZE_SLICE) {
          inParts = sanitizeInParts(piece, SANITIZE_SLICE);
        } else {
          if (spent > 0 && spent + piece.length > SANITIZE_SLICE) break;
          const tree = sanitizeToFragment(piece);
          const limit = beyondLimits(tree, 0);
          if (limit) return done({ plain: limit });
          keep(tree);
          spent += piece.length;
        }
      }
      if (kept.length < pieces.length) return void setTimeout(slice, 0);
      // Markup whose every letter is gone (an unclosed comment hides the rest of the text): the
      // text as it was written. A reply of Markdown signs alone ("> ", "- ") is still streaming.
      done(/\p{L}/u.test(text) && !showsSomething ? { plain: "empty" } : { pieces: kept });
    } catch {
      done({ plain: "failed" });
    }
  };
  slice();
}

function answered(answer: ConversionAnswer): void {
  if (!running || answer.id !== running.id) return;
  if ("started" in answer) {
    // From here the conversion itself is timed.
    clearTimeout(running.timer);
    running.timer = setTimeout(() => overrun("slow"), CONVERSION_BUDGET_MS);
    return;
  }
  if ("failure" in answer) return settle({ plain: "failed" });
  // The worker's part is done; the page's own sanitising is not timed. A reset or a replaced
  // worker meanwhile makes this result nobody's.
  clearTimeout(running.timer);
  const own = running;
  sanitizeBySlices(own.job.text, answer.pieces, (conversion) => {
    if (running === own) settle(conversion);
  });
}

function startNext(): void {
  if (running) return;
  const job = queue.shift();
  if (!job) return;
  const known = converted.get(job.text);
  if (known !== undefined) {
    job.slot.settled(job.text, known);
    return startNext();
  }
  try {
    worker ??= newWorker();
    const id = ++nextId;
    running = { job, id, timer: setTimeout(() => overrun("failed"), WORKER_START_LIMIT_MS) };
    worker.postMessage({ id, text: job.text });
  } catch {
    if (running) clearTimeout(running.timer);
    running = null;
    replaceWorker();
    remember(job.text, { plain: "failed" });
    job.slot.settled(job.text, { plain: "failed" });
    startNext();
  }
}

/** Nothing waits or runs: every text asked for has its result (for tests and benchmarks). */
export function conversionsIdle(): boolean {
  return running === null && queue.length === 0;
}

/**
 * Forgets every result and drops the worker: the next conversions start cold. A text still
 * waiting or running for a view that is shown is converted again, so no view waits for good.
 */
export function resetConversions(): void {
  converted.clear();
  cachedCharacters = 0;
  if (running) {
    clearTimeout(running.timer);
    if (!running.job.slot.isClosed) queue.unshift(running.job);
    running = null;
  }
  if (releaseTimer !== null) clearTimeout(releaseTimer);
  releaseTimer = null;
  replaceWorker();
  startNext();
}

/** One view's conversions: the latest text asked for wins, and each result is handed back. */
export class ConversionSlot {
  private waiting: Job | null = null;
  private busy = false;
  private closed = false;
  private lastShown: string | null = null;

  constructor(private readonly show: (text: string, conversion: Conversion) => void) {
    openSlots++;
  }

  /** Asks for TEXT; a text still waiting from before is dropped. */
  convert(text: string): void {
    if (this.closed) return;
    if (this.waiting) {
      this.waiting.text = text;
      return;
    }
    const job = { text, slot: this };
    if (this.busy) {
      this.waiting = job;
      return;
    }
    this.busy = true;
    queue.push(job);
    startNext();
  }

  /** Called by the queue with the result of one of this slot's texts. */
  settled(text: string, conversion: Conversion): void {
    this.busy = false;
    // A streaming text replaced by a longer one is not worth keeping.
    if (this.lastShown !== null && text !== this.lastShown && text.startsWith(this.lastShown)) forget(this.lastShown);
    if (this.closed) return;
    this.lastShown = text;
    this.show(text, conversion);
    const next = this.waiting;
    this.waiting = null;
    if (next) {
      this.busy = true;
      queue.push(next);
      startNext();
    }
  }

  get isClosed(): boolean {
    return this.closed;
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    openSlots--;
    this.waiting = null;
    const index = queue.findIndex((job) => job.slot === this);
    if (index >= 0) queue.splice(index, 1);
    releaseWhenUnneeded();
  }
}
