// The worker that converts Markdown off the page's thread. One request at a time: the page
// times each conversion and replaces the worker when one takes too long, so whatever a reply
// makes the converter do, the window goes on.

import { convertMarkdownPieces } from "./markdown-convert";

export interface ConversionRequest {
  id: number;
  text: string;
}

/**
 * `started` comes first, as soon as the worker holds the request: the page counts the budget
 * from then, so a worker still loading (a new one after a replacement, on a busy machine) does
 * not make the text it was handed a slow one.
 */
export type ConversionAnswer = { id: number; started: true } | { id: number; pieces: string[] } | { id: number; failure: string };

self.onmessage = (event: MessageEvent<ConversionRequest>) => {
  const { id, text } = event.data;
  self.postMessage({ id, started: true } satisfies ConversionAnswer);
  let answer: ConversionAnswer;
  try {
    answer = { id, pieces: convertMarkdownPieces(text) };
  } catch (failure) {
    answer = { id, failure: failure instanceof Error ? failure.message : String(failure) };
  }
  self.postMessage(answer);
};
