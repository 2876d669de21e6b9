// Test-only: the page's tests have no workers. A stand-in converts in the test's own thread,
// one task later, as the real worker answers; `standIn.convert` can be replaced to make a
// conversion fail or never answer.

import { act } from "@testing-library/react";
import { convertMarkdownPieces } from "../markdown-convert";
import { conversionsIdle, setConversionWorker, type ConversionWorker } from "../markdown-conversions";
import type { ConversionAnswer, ConversionRequest } from "../markdown-worker";

export const HANG = Symbol("never answers");

export const standIn = {
  /** The HTML of a text, whole or in pieces. */
  convert: convertMarkdownPieces as (text: string) => string | string[] | typeof HANG,
  started: 0,
  terminated: 0,
  /** Every worker started, the first first. */
  workers: [] as ConversionWorker[],
  /** How long a worker takes to load before it takes up its first text (never: Infinity). */
  loadMs: 0,
};

class StandInWorker implements ConversionWorker {
  onmessage: ((event: MessageEvent<ConversionAnswer>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  private ended = false;
  private readonly loaded = Date.now() + standIn.loadMs;

  constructor() {
    standIn.started++;
    standIn.workers.push(this);
  }

  postMessage({ id, text }: ConversionRequest): void {
    const loading = this.loaded - Date.now();
    if (loading === Infinity) return;
    setTimeout(
      () => {
        if (this.ended) return;
        this.onmessage?.({ data: { id, started: true } } as MessageEvent<ConversionAnswer>);
        let answer: ConversionAnswer;
        try {
          const html = standIn.convert(text);
          if (html === HANG) return;
          answer = { id, pieces: typeof html === "string" ? [html] : html };
        } catch (failure) {
          answer = { id, failure: String(failure) };
        }
        this.onmessage?.({ data: answer } as MessageEvent<ConversionAnswer>);
      },
      Math.max(0, loading),
    );
  }

  terminate(): void {
    this.ended = true;
    standIn.terminated++;
  }
}

/** A cold cache and a stand-in worker that converts with the real converter. */
export function resetStandIn(): void {
  setConversionWorker(() => new StandInWorker());
  standIn.convert = convertMarkdownPieces;
  standIn.loadMs = 0;
  standIn.started = 0;
  standIn.workers = [];
  standIn.terminated = 0;
}

/** Lets the stand-in answer everything asked so far, and React render the results. */
export async function settleConversions(): Promise<void> {
  const task = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  for (let round = 0; round < 100 && !conversionsIdle(); round++) await task();
  await task();
}

resetStandIn();
