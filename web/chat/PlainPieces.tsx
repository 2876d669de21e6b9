// The pieces of a long plain text (growing-pieces.ts) as blocks that the web view lays out only
// near the view. They go in groups of blocks: with thousands of such blocks side by side this
// web view spends time on every frame that grows with the square of their number (6,500 of
// them took 0.9 s a frame), and no group holds more than a few dozen. A group is a plain block:
// laid out only near the view as well, with a guessed height, it made opening the text cost
// ten times as much.

import { memo } from "react";

const GROUP_SIZE = 64;

type Element = "div" | "span";

const PieceGroup = memo(
  function PieceGroup({ pieces, as: Tag, className }: { pieces: readonly string[]; as: Element; className: string }) {
    return (
      <Tag className={`${className}-group`}>
        {pieces.map((piece, index) => (
          <Tag key={index} className={className}>
            {piece}
          </Tag>
        ))}
      </Tag>
    );
  },
  // Each render passes new slices: a group is the same while its pieces are.
  (before, after) =>
    before.as === after.as &&
    before.className === after.className &&
    before.pieces.length === after.pieces.length &&
    before.pieces.every((piece, index) => piece === after.pieces[index]),
);

/** PIECES, each a block of class CLASSNAME, in groups of class `CLASSNAME-group`. */
export function PlainPieces({ pieces, as, className }: { pieces: readonly string[]; as: Element; className: string }) {
  const groups: (readonly string[])[] = [];
  for (let start = 0; start < pieces.length; start += GROUP_SIZE) groups.push(pieces.slice(start, start + GROUP_SIZE));
  return groups.map((group, index) => <PieceGroup key={index} pieces={group} as={as} className={className} />);
}
