// Builds the copy of many long lines (all the logs) off the page's thread: joining them,
// putting them in the clipboard's form and encoding them take the page nothing however large
// they are.

import { clipboardForm, type CopyAnswer, type CopyRequest } from "./clipboard-form";

self.onmessage = ({ data }: MessageEvent<CopyRequest>) => {
  let answer: CopyAnswer = { id: data.id, blob: null, replaced: 0 };
  try {
    const { text, replaced } = clipboardForm(data.lines.join("\n"));
    answer = { id: data.id, blob: new Blob([text], { type: "text/plain" }), replaced };
  } catch {
    // Answered as a copy that could not be made.
  }
  self.postMessage(answer);
};
