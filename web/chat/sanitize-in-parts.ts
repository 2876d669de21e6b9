// A long piece of HTML sanitised a part at a time, so that no one task sanitises it whole: the
// sanitiser takes some milliseconds per thousand characters, and one raw HTML block of 2,000
// lines is one piece (its tags may span its lines). The piece is parsed as the sanitiser parses
// it; an element of the plain containers below, too large for a part, is sanitised alone as an
// empty copy of itself, and its children then in parts of their own, placed into that copy.
// Every node shown is the sanitiser's own output for a text that parses in the same context
// as the whole: these containers hold flow content, where their children parse alike. What
// the sanitiser does to such an element does not depend on its children (it has elements among
// them), but for its removal: an element it would remove, keeping or dropping its content, is
// sanitised whole, as is every other kind.

import { sanitizeToFragment } from "./markdown-sanitize";

const HTML_NAMESPACE = "http://www.w3.org/1999/xhtml";
const CONTAINERS = new Set([
  "div",
  "section",
  "article",
  "aside",
  "main",
  "header",
  "footer",
  "nav",
  "blockquote",
  "ul",
  "ol",
  "li",
  "dl",
  "dd",
]);
/** Elements below one too large for a part: more than this, and it is taken apart. */
const PART_ELEMENTS = 150;
// The sanitiser gives back the white space before the first node, which the parser drops.
const LEADING_WHITE_SPACE = /^[\r\n\t ]+/;

interface SanitizedPart {
  /** The sanitised nodes, not yet placed. */
  nodes: DocumentFragment;
  /** How many elements hold them once placed (0 at the top of the piece). */
  depth: number;
  /** Characters of HTML sanitised for them. */
  characters: number;
  /** Puts the nodes where they belong in `tree`. */
  place(): void;
}

export interface PartwiseSanitizing {
  /** Sanitises the next part; null once every part is done. */
  next(): SanitizedPart | null;
  /** The sanitised piece: whole once every part is placed. */
  readonly tree: DocumentFragment;
}

interface Waiting {
  node: ChildNode;
  into: Node;
  depth: number;
}

const escapeText = (text: string) =>
  text
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/\u00a0/g, "&nbsp;");

/** The node as HTML, as its parent's inner HTML writes it. */
function htmlOf(node: ChildNode): string {
  if (node instanceof Element) return node.outerHTML;
  if (node instanceof Comment) return `<!--${node.data}-->`;
  return escapeText(node.textContent ?? "");
}

function divisible(node: ChildNode): node is Element {
  return (
    node instanceof Element &&
    node.namespaceURI === HTML_NAMESPACE &&
    CONTAINERS.has(node.localName) &&
    node.firstElementChild !== null &&
    node.getElementsByTagName("*").length > PART_ELEMENTS
  );
}

/** Sanitises HTML in parts of about PARTCHARACTERS characters each, in document order. */
export function sanitizeInParts(html: string, partCharacters: number): PartwiseSanitizing {
  const body = new DOMParser().parseFromString(html, "text/html").body;
  const leading = LEADING_WHITE_SPACE.exec(html)?.[0];
  if (leading) body.insertBefore(body.ownerDocument.createTextNode(leading), body.firstChild);
  const tree = document.createDocumentFragment();
  // A stack: the next node to sanitise is last.
  const waiting: Waiting[] = [...body.childNodes].reverse().map((node) => ({ node, into: tree, depth: 0 }));

  const emptyCopy = (node: Element, { into, depth }: Waiting): SanitizedPart | null => {
    const shallow = htmlOf(node.cloneNode(false) as Element);
    const nodes = sanitizeToFragment(shallow);
    const copy = nodes.firstChild;
    const kept =
      nodes.childNodes.length === 1 &&
      copy instanceof Element &&
      copy.namespaceURI === HTML_NAMESPACE &&
      copy.localName === node.localName;
    if (!kept) return null;
    for (let child = node.lastChild; child; child = child.previousSibling)
      waiting.push({ node: child, into: copy, depth: depth + 1 });
    return { nodes, depth, characters: shallow.length, place: () => into.appendChild(copy) };
  };

  return {
    tree,
    next() {
      const first = waiting.pop();
      if (!first) return null;
      const copy = divisible(first.node) ? emptyCopy(first.node, first) : null;
      if (copy) return copy;
      // Siblings that go into the same place, up to a part's length.
      let text = htmlOf(first.node);
      for (let next = waiting.at(-1); next && next.into === first.into && !divisible(next.node); next = waiting.at(-1)) {
        const more = htmlOf(next.node);
        if (text.length + more.length > partCharacters) break;
        text += more;
        waiting.pop();
      }
      const nodes = sanitizeToFragment(text);
      return { nodes, depth: first.depth, characters: text.length, place: () => first.into.appendChild(nodes) };
    },
  };
}
