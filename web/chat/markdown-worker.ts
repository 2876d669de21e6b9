// The worker that converts Markdown off the page's thread. One request at a time: the page
// times each conversion and replaces the worker when one takes too long, so whatever a reply
// makes the converter do (a deep recursion, a pattern that backtracks for minutes), the window
// goes on.

import { convertMarkdown, beyondLayoutLimits } from "./markdown-convert";

export interface ConversionRequest {
  id: number;
  text: string;
}

export type ConversionAnswer = { id: number; html: string } | { id: number; failure: string } | { id: number; plain: "deep" | "large" };

self.onmessage = (event: MessageEvent<ConversionRequest>) => {
  const { id, text } = event.data;
  let answer: ConversionAnswer;
  try {
    const html = convertMarkdown(text);
    const limit = beyondLayoutLimits(html);
    answer = limit ? { id, plain: limit } : { id, html };
  } catch (failure) {
    answer = { id, failure: failure instanceof Error ? failure.message : String(failure) };
  }
  self.postMessage(answer);
};
