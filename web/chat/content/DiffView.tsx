// A file change: its path in the workspace, how many lines it adds and removes, and the lines
// themselves with their numbers. A long change shows its first rows with a control for the
// rest, and a change too long to lay out says how much it leaves out. Only the rows near the
// view of its scroll box are laid out (spacers stand in for the others), in a table of fixed
// column widths, so even the longest change it holds opens and scrolls within a frame.

import { memo, useEffect, useMemo, useRef, useState } from "react";
import { visibleControls } from "../chat-texts";
import { gapProps, useWindowedList } from "../use-windowed-list";
import { compareTexts, diffShape, type Comparison, type DiffRow } from "./diff-rows";

/** Rows shown before "Show all". */
export const DIFF_ROWS_SHOWN = 300;
/** Rows shown at most, even after "Show all": more would hold the window up. */
const DIFF_ROWS_LIMIT = 10_000;
/** Characters of one line shown; the rest of a longer line is left out. */
const DIFF_LINE_LIMIT = 2_000;

function lineText(text: string): string {
  const shown =
    text.length > DIFF_LINE_LIMIT
      ? `${text.slice(0, DIFF_LINE_LIMIT)}… (${text.length - DIFF_LINE_LIMIT} more characters)`
      : text;
  return visibleControls(shown);
}

const MARKS: Record<DiffRow["kind"], string> = { add: "+", remove: "-", same: " ", gap: "" };

// One line of the table (styles: .diff-lines, 11 px at 1.6), in the whole pixels a table row
// is laid out in: what a row is assumed to take until measured.
const ROW_HEIGHT_PX = Math.floor(11 * 1.6);
const estimateRow = () => ROW_HEIGHT_PX;
// Rows laid out beyond each edge of the scroll box's view: the rows are laid out in the task
// that shows the change, which the transcript's margin would double. A scroll is answered
// before the next frame, so a small margin is enough.
const OVERSCAN_PX = 200;
// The scroll box's height at most (styles: .diff-scroll): the rows of its first render are the
// ones it shows, so opening a change lays out its rows once.
const VIEW_HEIGHT_PX = 560;

function Row({ row, index }: { row: DiffRow; index: number }) {
  if (row.kind === "gap") {
    return (
      <tr className="diff-gap" data-index={index} aria-rowindex={index + 1}>
        <td colSpan={4}>⋯</td>
      </tr>
    );
  }
  return (
    <tr className={`diff-${row.kind}`} data-index={index} aria-rowindex={index + 1}>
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
    // A view that goes away or gets other texts withdraws its comparison, so it never waits
    // ahead of the ones still shown.
    const withdrawn = new AbortController();
    const of = { path, oldText, newText };
    void compareTexts(oldText, newText, withdrawn.signal).then(
      (result) => {
        if (!withdrawn.signal.aborted) setComparison({ of, result });
      },
      // Withdrawn: the view is gone or shows other texts.
      () => undefined,
    );
    return () => withdrawn.abort();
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
      {shape.whole && (
        <p className="content-note">Too long to compare line by line: the old text is shown removed and the new text added.</p>
      )}
      {shape.rows.length === 0 ? <p className="content-note">No lines changed.</p> : <DiffRows rows={shape.rows} />}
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

/** The rows in their scroll box, those near its view laid out. */
function DiffRows({ rows }: { rows: readonly DiffRow[] }) {
  const scroller = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLTableSectionElement>(null);
  const keys = useMemo(() => rows.map((_, index) => String(index)), [rows]);
  const pieces = useWindowedList({
    scroller,
    list,
    keys,
    estimate: estimateRow,
    overscan: OVERSCAN_PX,
    viewHeight: VIEW_HEIGHT_PX,
    firstOverscan: 0,
  });
  // The widest line number sets the number columns, so rows coming into view never move them.
  const digits = String(rows.reduce((most, row) => Math.max(most, row.oldLine ?? 0, row.newLine ?? 0), 0)).length;
  const numberWidth = { width: `calc(${digits}ch + 16px)` };
  return (
    <div className="diff-scroll" ref={scroller}>
      <table className="diff-lines" aria-rowcount={rows.length}>
        <colgroup>
          <col style={numberWidth} />
          <col style={numberWidth} />
          <col className="diff-mark-column" />
          <col />
        </colgroup>
        <tbody ref={list}>
          {pieces.map((piece, at) =>
            piece.index === undefined ? (
              <tr key={`gap-${at}`} {...gapProps(piece.gap ?? 0)}>
                <td colSpan={4} />
              </tr>
            ) : (
              <Row key={piece.index} row={rows[piece.index]} index={piece.index} />
            ),
          )}
        </tbody>
      </table>
    </div>
  );
}

/** The changed file's path in the diff's header, its bidirectional controls made visible. */
function DiffPath({ path }: { path: string }) {
  return (
    <span className="diff-path" title={path}>
      {visibleControls(path)}
    </span>
  );
}
