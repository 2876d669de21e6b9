// A tool call's title with its inline code as code: "Run `pytest -q`" reads "Run pytest -q"
// with the command set apart, and never shows the backticks.

import { visibleControls } from "../chat-texts";

/** The title's pieces: even indexes are plain text, odd ones the code between backtick runs. */
function titlePieces(title: string): string[] {
  const pieces: string[] = [];
  const pattern = /(`+)([^`]|[^`][\s\S]*?[^`])\1(?!`)/g;
  let last = 0;
  for (const match of title.matchAll(pattern)) {
    pieces.push(title.slice(last, match.index), match[2].trim() === "" ? match[2] : match[2].replace(/^ (.*) $/s, "$1"));
    last = match.index + match[0].length;
  }
  pieces.push(title.slice(last));
  return pieces;
}

export function InlineTitle({ title }: { title: string }) {
  const pieces = titlePieces(visibleControls(title));
  return <>{pieces.map((piece, index) => (index % 2 === 1 ? <code key={index}>{piece}</code> : piece))}</>;
}

/** The title as it reads, for a tooltip. */
export function titleText(title: string): string {
  return titlePieces(visibleControls(title)).join("");
}
