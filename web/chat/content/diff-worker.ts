// Compares the texts of file changes off the page's thread, one request at a time: a long or
// hostile change costs the window nothing while it is compared.

import type { StructuredPatchHunk } from "diff";
import { compareNow, type CompareAnswer, type CompareRequest } from "./diff-compare";

self.onmessage = ({ data }: MessageEvent<CompareRequest>) => {
  let hunks: StructuredPatchHunk[] | null = null;
  try {
    hunks = compareNow(data.oldText, data.newText);
  } catch {
    // Shown as the texts removed and added whole.
  }
  self.postMessage({ id: data.id, hunks } satisfies CompareAnswer);
};
