// Test-only: the page's tests have no workers. A stand-in converts in the test's own thread,
// one task later, as the real worker answers; `standIn.convert` can be replaced to make a
// conversion fail or never answer.

import { act } from "@testing-library/react";
import { convertMarkdown, beyondLayoutLimits } from "../markdown-convert";
import { conversionsIdle, setConversionWorker, type ConversionWorker } from "../markdown-conversions";
import type { ConversionAnswer, ConversionRequest } from "../markdown-worker";

export const HANG = Symbol("never answers");

export const standIn = {
  convert: convertMarkdown as (text: string) => string | typeof HANG,
  started: 0,
  terminated: 0,
};

class StandInWorker implements ConversionWorker {
  onmessage: ((event: MessageEvent<ConversionAnswer>) => void) | null = null;
  onerror: ((event: Event) => void) | null = null;
  private ended = false;

  constructor() {
    standIn.started++;
  }

  postMessage({ id, text }: ConversionRequest): void {
    setTimeout(() => {
      if (this.ended) return;
      let answer: ConversionAnswer;
      try {
        const html = standIn.convert(text);
        if (html === HANG) return;
        const limit = beyondLayoutLimits(html);
        answer = limit ? { id, plain: limit } : { id, html };
      } catch (failure) {
        answer = { id, failure: String(failure) };
      }
      this.onmessage?.({ data: answer } as MessageEvent<ConversionAnswer>);
    }, 0);
  }

  terminate(): void {
    this.ended = true;
    standIn.terminated++;
  }
}

/** A cold cache and a stand-in worker that converts with the real converter. */
export function resetStandIn(): void {
  setConversionWorker(() => new StandInWorker());
  standIn.convert = convertMarkdown;
  standIn.started = 0;
  standIn.terminated = 0;
}

/** Lets the stand-in answer everything asked so far, and React render the results. */
export async function settleConversions(): Promise<void> {
  const task = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
  for (let round = 0; round < 100 && !conversionsIdle(); round++) await task();
  await task();
}

resetStandIn();
