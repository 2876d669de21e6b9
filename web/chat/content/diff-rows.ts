// A file change as the rows of a diff view: removed and added lines with their line numbers,
// a few unchanged lines around each change, and a gap line between the changes. Computing it
// is bounded, whatever the agent sends: the texts are compared off the page's thread (in the
// page's own only where it has no workers, as in the tests), a comparison that would take too
// long shows the change as the old text removed and the new one added, and only the rows
// asked for are built.

import type { StructuredPatchHunk } from "diff";
import { compareNow, type CompareAnswer, type CompareRequest } from "./diff-compare";
import { workerRequests } from "./worker-requests";

export interface DiffRow {
  kind: "add" | "remove" | "same" | "gap";
  /** Line numbers in the old and the new text; absent on the side the line is not in. */
  oldLine?: number;
  newLine?: number;
  text: string;
}

export interface DiffShape {
  /** The old text was null: the file is new. */
  newFile: boolean;
  added: number;
  removed: number;
  /** Every row of the view, gaps included; `rows` holds the first of them. */
  total: number;
  rows: DiffRow[];
  /** The comparison gave up: every old line shows removed and every new one added. */
  whole: boolean;
}

function linesOf(text: string): string[] {
  if (text === "") return [];
  const lines = text.split("\n");
  if (lines.at(-1) === "") lines.pop();
  return lines;
}

/** One hunk holding every old line removed and every new line added. */
function wholeHunk(oldLines: string[], newLines: string[]): StructuredPatchHunk {
  return {
    oldStart: 1,
    oldLines: oldLines.length,
    newStart: 1,
    newLines: newLines.length,
    lines: [...oldLines.map((line) => `-${line}`), ...newLines.map((line) => `+${line}`)],
  };
}

export interface Comparison {
  hunks: StructuredPatchHunk[];
  whole: boolean;
  newFile: boolean;
}

const compareInWorker = workerRequests<Omit<CompareRequest, "id">, CompareAnswer>(
  () => new Worker(new URL("./diff-worker.ts", import.meta.url), { type: "module" }),
  (id) => ({ id, hunks: null }),
);

async function hunksOf(oldText: string, newText: string, signal?: AbortSignal): Promise<StructuredPatchHunk[] | null> {
  if (typeof Worker === "undefined") return compareNow(oldText, newText);
  return (await compareInWorker({ oldText, newText }, signal)).hunks;
}

/**
 * The change from `oldText` (null: a new file) to `newText`. SIGNAL withdraws the comparison:
 * it then rejects with the signal's reason, and nothing is built for it.
 */
export async function compareTexts(
  oldText: string | null | undefined,
  newText: string,
  signal?: AbortSignal,
): Promise<Comparison> {
  if (oldText == null) return { hunks: newText === "" ? [] : [wholeHunk([], linesOf(newText))], whole: false, newFile: true };
  const hunks = await hunksOf(oldText, newText, signal);
  if (hunks) return { hunks, whole: false, newFile: false };
  return { hunks: [wholeHunk(linesOf(oldText), linesOf(newText))], whole: true, newFile: false };
}

/** The rows of a comparison; at most `limit` are built. */
export function diffShape({ hunks, whole, newFile }: Comparison, limit: number): DiffShape {
  const rows: DiffRow[] = [];
  let added = 0;
  let removed = 0;
  let total = 0;
  hunks.forEach((hunk, index) => {
    if (index > 0) {
      total += 1;
      if (rows.length < limit) rows.push({ kind: "gap", text: "⋯" });
    }
    let oldLine = hunk.oldStart;
    let newLine = hunk.newStart;
    for (const line of hunk.lines) {
      const mark = line[0];
      // "\ No newline at end of file"
      if (mark === "\\") continue;
      total += 1;
      const text = line.slice(1);
      if (mark === "+") {
        added += 1;
        if (rows.length < limit) rows.push({ kind: "add", newLine, text });
        newLine += 1;
      } else if (mark === "-") {
        removed += 1;
        if (rows.length < limit) rows.push({ kind: "remove", oldLine, text });
        oldLine += 1;
      } else {
        if (rows.length < limit) rows.push({ kind: "same", oldLine, newLine, text });
        oldLine += 1;
        newLine += 1;
      }
    }
  });
  return { newFile, added, removed, total, rows, whole };
}
