// Builds the copy of many long lines (all the logs) off the page's thread: joining them and
// putting them in the clipboard's form take the page nothing however large they are.

import { clipboardForm, type CopyAnswer, type CopyRequest } from "./clipboard-form";

self.onmessage = ({ data }: MessageEvent<CopyRequest>) => {
  let answer: CopyAnswer = { id: data.id, text: null, replaced: 0 };
  try {
    answer = { id: data.id, ...clipboardForm(data.lines.join("\n")) };
  } catch {
    // Answered as a copy that could not be made.
  }
  self.postMessage(answer);
};
