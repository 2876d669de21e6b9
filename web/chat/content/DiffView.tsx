// A file change: its path in the workspace, how many lines it adds and removes, and the lines
// themselves with their numbers. A long change shows its first rows with a control for the
// rest, and a change too long to lay out says how much it leaves out.

import { memo, useEffect, useMemo, useState } from "react";
import { visibleControls } from "../chat-texts";
import { compareTexts, diffShape, type Comparison, type DiffRow } from "./diff-rows";

/** Rows shown before "Show all". */
export const DIFF_ROWS_SHOWN = 300;
/** Rows shown at most, even after "Show all": more would hold the window up. */
const DIFF_ROWS_LIMIT = 10_000;
/** Characters of one line shown; the rest of a longer line is left out. */
const DIFF_LINE_LIMIT = 2_000;

function lineText(text: string): string {
  const shown = text.length > DIFF_LINE_LIMIT ? `${text.slice(0, DIFF_LINE_LIMIT)}… (${text.length - DIFF_LINE_LIMIT} more characters)` : text;
  return visibleControls(shown);
}

const MARKS: Record<DiffRow["kind"], string> = { add: "+", remove: "-", same: " ", gap: "" };

function Row({ row }: { row: DiffRow }) {
  if (row.kind === "gap") {
    return (
      <tr className="diff-gap">
        <td colSpan={4}>⋯</td>
      </tr>
    );
  }
  return (
    <tr className={`diff-${row.kind}`}>
      <td className="diff-number">{row.oldLine ?? ""}</td>
      <td className="diff-number">{row.newLine ?? ""}</td>
      <td className="diff-mark">{MARKS[row.kind]}</td>
      <td className="diff-text">{lineText(row.text)}</td>
    </tr>
  );
}

export interface DiffViewProps {
  path: string;
  oldText: string | null | undefined;
  newText: string;
}

export const DiffView = memo(function DiffView({ path, oldText, newText }: DiffViewProps) {
  const [all, setAll] = useState(false);
  const [comparison, setComparison] = useState<{ of: DiffViewProps; result: Comparison } | null>(null);
  useEffect(() => {
    let current = true;
    const of = { path, oldText, newText };
    void compareTexts(oldText, newText).then((result) => current && setComparison({ of, result }));
    return () => {
      current = false;
    };
  }, [path, oldText, newText]);
  const limit = all ? DIFF_ROWS_LIMIT : DIFF_ROWS_SHOWN;
  const result = comparison?.result;
  const shape = useMemo(() => (result ? diffShape(result, limit) : null), [result, limit]);
  if (!shape) {
    return (
      <figure className="diff" aria-label={`Changes to ${path}`}>
        <figcaption className="diff-header">
          <DiffPath path={path} />
        </figcaption>
        <p className="content-note diff-comparing">Comparing…</p>
      </figure>
    );
  }
  const left = shape.total - shape.rows.length;
  return (
    <figure className="diff" aria-label={`Changes to ${path}`}>
      <figcaption className="diff-header">
        <DiffPath path={path} />
        {shape.newFile && <span className="diff-new-file">New file</span>}
        <span className="diff-counts">
          <span className="diff-added">+{shape.added}</span> <span className="diff-removed">−{shape.removed}</span>
        </span>
      </figcaption>
      {shape.whole && <p className="content-note">Too long to compare line by line: the old text is shown removed and the new text added.</p>}
      {shape.rows.length === 0 ? (
        <p className="content-note">No lines changed.</p>
      ) : (
        <div className="diff-scroll">
          <table className="diff-lines">
            <tbody>
              {shape.rows.map((row, index) => (
                <Row key={index} row={row} />
              ))}
            </tbody>
          </table>
        </div>
      )}
      {left > 0 && (
        <p className="diff-more">
          {all ? (
            `${left.toLocaleString("en-US")} more lines are not shown.`
          ) : (
            <button type="button" className="text-button" onClick={() => setAll(true)}>
              Show all {shape.total.toLocaleString("en-US")} lines
            </button>
          )}
        </p>
      )}
    </figure>
  );
});

/** The changed file's path in the diff's header, its bidirectional controls made visible. */
function DiffPath({ path }: { path: string }) {
  return (
    <span className="diff-path" title={path}>
      {visibleControls(path)}
    </span>
  );
}
