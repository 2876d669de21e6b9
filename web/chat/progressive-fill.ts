// A converted reply goes into its view a slice per frame: the web view lays out thousands of
// headings, paragraphs or list items in one task for far longer than a frame (8,000 headings
// took about 0.7 s), while each slice's share takes a few milliseconds. A slice is a number
// of nodes in document order, by their elements and characters; a list, table or other block
// too large for a slice goes in as an empty copy of itself whose children follow in turn, so
// it fills item by item or row by row. What fits one slice goes in at once, in the task that
// shows the reply; a paragraph larger than a slice goes in whole, in a frame of its own.

/** What one frame takes at most: elements, and characters of text. */
export const SLICE_ELEMENTS = 150;
export const SLICE_CHARACTERS = 6_000;

// Elements whose children are blocks or rows, each laid out apart from the others: a node too
// large for a slice goes in by its children only here. A paragraph, heading or cell is one
// flow of text, which the web view lays out again whole whenever a piece is added to it, and a
// row's cells share its height.
const FILLED_BY_CHILDREN = new Set([
  "ARTICLE",
  "ASIDE",
  "BLOCKQUOTE",
  "DETAILS",
  "DIV",
  "DL",
  "FIGURE",
  "FOOTER",
  "HEADER",
  "MAIN",
  "NAV",
  "OL",
  "SECTION",
  "TABLE",
  "TBODY",
  "TFOOT",
  "THEAD",
  "UL",
]);

/** Where the rest of a level's nodes wait, in order: an element, or the pieces' HTML. */
interface Waiting {
  readonly firstChild: Node | null;
}

interface Level {
  from: Waiting;
  into: Node;
}

/** The nodes of the pieces' HTML in order, each piece parsed once its nodes are wanted. */
class PieceNodes implements Waiting {
  private readonly template = document.createElement("template");
  private parsed = 0;

  constructor(private readonly pieces: readonly string[]) {}

  get firstChild(): Node | null {
    while (!this.template.content.firstChild && this.parsed < this.pieces.length) {
      this.template.innerHTML = this.pieces[this.parsed++];
    }
    return this.template.content.firstChild;
  }
}

interface Weight {
  elements: number;
  characters: number;
}

function weightOf(node: Node): Weight {
  if (!(node instanceof Element)) return { elements: 0, characters: node.textContent?.length ?? 0 };
  return { elements: 1 + node.getElementsByTagName("*").length, characters: node.textContent?.length ?? 0 };
}

/**
 * Leaves the leading nodes of CONTAINER that equal those of FRESH (but for what the view added
 * itself, matched by ADDED) where they are, taking them out of FRESH, and removes the rest: a
 * streaming reply changes at its end, so what is already shown of it stays shown (and laid
 * out) while the new end fills in.
 */
function keepLeadingAlike(container: HTMLElement, fresh: Waiting, added: string | undefined): void {
  const alike = (shown: Node, node: Node) => {
    if (shown.isEqualNode(node)) return true;
    if (added === undefined || !(shown instanceof Element) || shown.querySelector(added) === null) return false;
    const bare = shown.cloneNode(true) as Element;
    for (const extra of bare.querySelectorAll(added)) extra.remove();
    return bare.isEqualNode(node);
  };
  let shown = container.firstChild;
  for (let node = fresh.firstChild; shown && node && alike(shown, node); node = fresh.firstChild) {
    node.parentNode?.removeChild(node);
    shown = shown.nextSibling;
  }
  while (shown) {
    const next = shown.nextSibling;
    shown.remove();
    shown = next;
  }
}

export interface Filling {
  /** Stops filling; what went in stays. */
  cancel(): void;
}

/**
 * Makes the content of CONTAINER the nodes of the HTML PIECES (a piece is parsed once its
 * first node is wanted, so no task parses the whole): its leading nodes that are alike stay, the
 * rest go in a slice now and a slice per frame (`nextFrame`); ADDED matches what the view adds
 * to its nodes itself, which does not make a node differ; `done` is called once the last
 * node is in, before the call returns when everything fits the first slice.
 */
export function fillBySlices(
  container: HTMLElement,
  pieces: readonly string[],
  done: () => void,
  {
    added,
    nextFrame = (step) => {
      const frame = requestAnimationFrame(step);
      return () => cancelAnimationFrame(frame);
    },
  }: { added?: string; nextFrame?: (step: () => void) => () => void } = {},
): Filling {
  const fresh = new PieceNodes(pieces);
  keepLeadingAlike(container, fresh, added);
  const levels: Level[] = [{ from: fresh, into: container }];
  let cancelFrame: (() => void) | null = null;
  let cancelled = false;

  const slice = () => {
    cancelFrame = null;
    let elements = 0;
    let characters = 0;
    while (levels.length > 0) {
      const level = levels[levels.length - 1];
      const next = level.from.firstChild;
      if (!next) {
        levels.pop();
        continue;
      }
      const weight = weightOf(next);
      const fits = elements + weight.elements <= SLICE_ELEMENTS && characters + weight.characters <= SLICE_CHARACTERS;
      const divisible = next instanceof Element && FILLED_BY_CHILDREN.has(next.tagName) && next.firstChild !== null;
      if (fits || (elements === 0 && characters === 0 && !divisible)) {
        level.into.appendChild(next);
        elements += weight.elements;
        characters += weight.characters;
      } else if (divisible) {
        // Too large for what is left of this slice: an empty copy now, its children in turn.
        const shell = next.cloneNode(false);
        level.into.appendChild(shell);
        next.parentNode?.removeChild(next);
        levels.push({ from: next, into: shell });
        elements++;
      } else {
        break;
      }
      if (elements >= SLICE_ELEMENTS || characters >= SLICE_CHARACTERS) break;
    }
    while (levels.length > 0 && !levels[levels.length - 1].from.firstChild) levels.pop();
    if (levels.length === 0) done();
    else if (!cancelled) cancelFrame = nextFrame(slice);
  };
  slice();
  return {
    cancel() {
      cancelled = true;
      cancelFrame?.();
      cancelFrame = null;
    },
  };
}
