// A converted reply goes into its view a slice per frame: the web view lays out thousands of
// headings, paragraphs or list items in one task for far longer than a frame (8,000 headings
// took about 0.7 s), while each slice's share takes a few milliseconds. A slice is a number
// of nodes in document order, by their elements and characters; a list, table or other block
// too large for a slice goes in as an empty copy of itself whose children follow in turn, so
// it fills item by item or row by row. What fits one slice goes in at once, in the task that
// shows the reply; a paragraph larger than a slice goes in whole, in a frame of its own.
//
// A long table comes in pieces (markdown-convert.ts): its head with the first rows, then
// tables of a body alone whose rows go into it, so no one task parses or sanitises it whole.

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

/**
 * Whether NODE, the first of a piece after the first, is a table that continues the one before
 * it: a body with no head, which no Markdown table is.
 */
function continuesTable(node: Node | null): node is HTMLTableElement {
  return (
    node instanceof HTMLTableElement &&
    node.firstElementChild?.tagName === "TBODY" &&
    node.tHead === null &&
    node.caption === null
  );
}

/** The nodes of the pieces' HTML in order, each piece parsed once its nodes are wanted. */
class PieceNodes implements Waiting {
  private readonly template = document.createElement("template");
  private parsed = 0;
  private readonly continuing = new WeakSet<Node>();

  constructor(private readonly pieces: readonly string[]) {}

  get firstChild(): Node | null {
    while (!this.template.content.firstChild && this.parsed < this.pieces.length) {
      this.template.innerHTML = this.pieces[this.parsed++];
      const first = this.template.content.firstChild;
      if (this.parsed > 1 && continuesTable(first)) this.continuing.add(first);
    }
    return this.template.content.firstChild;
  }

  /** The body of NODE when it is a table whose rows continue the one before it. */
  continuedRows(node: Node): HTMLTableSectionElement | null {
    return this.continuing.has(node) ? (node as HTMLTableElement).tBodies[0] : null;
  }
}

/** The rows of a table already shown that the fresh rows are compared with, from `next` on. */
interface ShownRows {
  body: HTMLTableSectionElement;
  next: ChildNode | null;
}

const isBlank = (node: Node | null): node is Text => node instanceof Text && node.data.trim() === "";

/**
 * The last body of the table that ends CONTAINER, where the rows of a table continuing it go;
 * the line break after that table goes, as the continuing table brings its own.
 */
function lastBody(container: Node): HTMLTableSectionElement | null {
  const blank = isBlank(container.lastChild) ? container.lastChild : null;
  const last = blank ? blank.previousSibling : container.lastChild;
  const body = last instanceof HTMLTableElement ? (last.tBodies[last.tBodies.length - 1] ?? null) : null;
  if (body) blank?.remove();
  return body;
}

/**
 * The shown table SHOWN when the fresh table NODE is its head and first rows: a table shown
 * whole whose fresh form comes in pieces. Its rows from there on wait to be compared with the
 * continuing rows.
 */
function shownHead(shown: Node, node: Node): ShownRows | null {
  if (!(shown instanceof HTMLTableElement) || !(node instanceof HTMLTableElement)) return null;
  const body = shown.tBodies[shown.tBodies.length - 1];
  const freshBody = node.tBodies[node.tBodies.length - 1];
  if (!body || !freshBody || body.childNodes.length <= freshBody.childNodes.length) return null;
  const rows = body.cloneNode(false);
  for (let index = 0; index < freshBody.childNodes.length; index++) rows.appendChild(body.childNodes[index].cloneNode(true));
  const head = shown.cloneNode(false);
  for (const child of shown.childNodes) head.appendChild(child === body ? rows : child.cloneNode(true));
  if (!head.isEqualNode(node)) return null;
  return { body, next: body.childNodes[freshBody.childNodes.length] };
}

/** Removes the shown rows from NEXT on. */
function removeFrom(next: ChildNode | null): void {
  while (next) {
    const after = next.nextSibling;
    next.remove();
    next = after;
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
 * out) while the new end fills in. A shown table whose fresh form begins with its head and
 * first rows stays too: its other rows are answered, to be compared with the rows continuing
 * it as they come.
 */
function keepLeadingAlike(container: HTMLElement, fresh: Waiting, added: string | undefined): ShownRows | null {
  const alike = (shown: Node, node: Node) => {
    if (shown.isEqualNode(node)) return true;
    if (added === undefined || !(shown instanceof Element) || shown.querySelector(added) === null) return false;
    const bare = shown.cloneNode(true) as Element;
    for (const extra of bare.querySelectorAll(added)) extra.remove();
    return bare.isEqualNode(node);
  };
  let shown = container.firstChild;
  let rows: ShownRows | null = null;
  for (let node = fresh.firstChild; shown && node; node = fresh.firstChild) {
    const same = alike(shown, node);
    rows = same ? null : shownHead(shown, node);
    if (!same && !rows) break;
    node.parentNode?.removeChild(node);
    shown = shown.nextSibling;
    if (rows) break;
  }
  removeFrom(shown);
  return rows;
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
  let shownRows = keepLeadingAlike(container, fresh, added);
  const levels: Level[] = [{ from: fresh, into: container }];
  let cancelFrame: (() => void) | null = null;
  let cancelled = false;
  // Rows of a shown table past those the fresh ones matched are not the text's any more.
  const dropShownRows = () => {
    if (shownRows) removeFrom(shownRows.next);
    shownRows = null;
  };
  // The rows of a table continuing the one that ends the container go into that one's body;
  // those equal to the rows shown there already stay. False when NEXT is no such table.
  const continueTable = (next: Node): boolean => {
    const rows = levels.length === 1 ? fresh.continuedRows(next) : null;
    const body = rows ? lastBody(container) : null;
    if (!rows || !body) {
      // The line break between a table and the one continuing it is no other block.
      if (levels.length === 1 && !isBlank(next)) dropShownRows();
      return false;
    }
    next.parentNode?.removeChild(next);
    // Its body's opening line break: the rows it continues end with one.
    if (isBlank(rows.firstChild)) rows.firstChild.remove();
    if (shownRows?.body === body) {
      for (let row = rows.firstChild; row && shownRows.next?.isEqualNode(row); row = rows.firstChild) {
        row.remove();
        shownRows.next = shownRows.next.nextSibling;
      }
      if (rows.firstChild) dropShownRows();
    } else dropShownRows();
    levels.push({ from: rows, into: body });
    return true;
  };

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
      if (continueTable(next)) {
        elements++;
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
    if (levels.length === 0) {
      dropShownRows();
      done();
    } else if (!cancelled) cancelFrame = nextFrame(slice);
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
