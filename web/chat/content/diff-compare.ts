// How the texts of a file change are compared, in the diff worker (or, where the page has no
// workers, in its own thread), and the messages between the page and that worker.

import { structuredPatch, type StructuredPatchHunk } from "diff";

export interface CompareRequest {
  id: number;
  oldText: string;
  newText: string;
}

/** The hunks, or null when the comparison gave up. */
export interface CompareAnswer {
  id: number;
  hunks: StructuredPatchHunk[] | null;
}

// Unchanged lines shown around a change.
const CONTEXT_LINES = 3;
// Past either, the texts are not compared line by line.
const COMPARE_TIMEOUT_MS = 3_000;
const MAX_EDIT_LENGTH = 20_000;

export function compareNow(oldText: string, newText: string): StructuredPatchHunk[] | null {
  const patch = structuredPatch("old", "new", oldText, newText, undefined, undefined, {
    context: CONTEXT_LINES,
    timeout: COMPARE_TIMEOUT_MS,
    maxEditLength: MAX_EDIT_LENGTH,
  });
  return patch ? patch.hunks : null;
}
