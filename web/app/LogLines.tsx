// The engine's standard-error lines as the Activity page shows them: each line its own block,
// laid out only near the view, and a line past our size shown clipped with a control for the rest.

import { memo } from "react";
import { ClippedText } from "./ClippedText";

/** Characters of one log line shown before "Show the rest". */
export const LOG_LINE_CLIP = 4_096;

const LogLine = memo(function LogLine({ line, last }: { line: string; last: boolean }) {
  return (
    <span className="log-line">
      <ClippedText text={line} limit={LOG_LINE_CLIP} />
      {last ? "" : "\n"}
    </span>
  );
});

export function LogLines({ lines }: { lines: readonly string[] }) {
  return lines.map((line, index) => <LogLine key={index} line={line} last={index === lines.length - 1} />);
}
