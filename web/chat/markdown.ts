// Markdown to sanitised HTML: marked with its default options, then DOMPurify with the chat's
// extra forbidden tags and attributes. No class, id, name, role or ARIA attribute survives, so
// a reply can neither borrow the application's own styles (an overlay, a card), nor name an
// element of the page, nor present itself as the application's own region or alert.
//
// A streaming reply grows by small chunks, and converting the whole text again for each one
// costs the square of its length. `MarkdownRenderer` therefore keeps the top-level blocks that
// can no longer change as DOM nodes and converts only the open end of the text. A block can
// no longer change once another non-blank block follows it, unless it may still take that one
// in (a paragraph, a list, indented code). Texts whose blocks depend on each other (reference
// link definitions, raw HTML blocks, carriage returns) are always converted whole.

import DOMPurify from "dompurify";
import { Marked, type Token } from "marked";

// A setext heading's regular expression is costly in the web view's engine: it steps through a
// paragraph character by character with a long look-ahead at each, the larger part of lexing a
// reply. It can only match where a line of "=" or "-" follows before the first blank line, so
// without one the tokenizer answers "no heading" at once; with one it runs the library's own.
const SETEXT_UNDERLINE = /\n {0,3}(?:=+|-+)[ \t]*(?:\n|$)/;
const BLANK_LINE = /\n[ \t]*\n/;

// The bare link rule (a web address or an e-mail address without angle brackets) is tried
// wherever a run of text stops, at a bracket for instance. Its expression is alternatives that
// each begin with "^", which this engine does not take as anchored: it tries every later
// position of the rest of the paragraph, so a long paragraph with many brackets costs the
// square of its length (about a second for 64 KB). A bare link can only begin with one of
// these starts, so without one the tokenizer answers "no link" at once; with one it runs the
// library's own rule.
const BARE_LINK_START = /^(?:mailto:|xmpp:|(?:https?|ftp):\/\/|www\.|[A-Za-z0-9._+-]+@)/i;

/** The library with its default options; only the setext heading and bare link rules answer sooner. */
export const markdown = new Marked({
  tokenizer: {
    lheading(src: string) {
      const blank = src.search(BLANK_LINE);
      const head = blank < 0 ? src : src.slice(0, blank + 1);
      return SETEXT_UNDERLINE.test(head) ? false : undefined;
    },
    url(src: string) {
      return BARE_LINK_START.test(src) ? false : undefined;
    },
  },
});

export const SANITIZE_CONFIG = {
  FORBID_TAGS: ["style", "form", "input", "button", "iframe"],
  FORBID_ATTR: ["style", "class", "id", "name", "role"],
  // Nor may it announce itself to assistive technology as a part of the application.
  ALLOW_ARIA_ATTR: false,
};

// An instance of its own, configured once: passing the configuration with every call makes
// DOMPurify rebuild its allow-lists each time, a large part of a short message's cost.
let chatPurifier: ReturnType<typeof DOMPurify> | undefined;

export function sanitizeHtml(html: string): string {
  if (!chatPurifier) {
    chatPurifier = DOMPurify(window);
    chatPurifier.setConfig(SANITIZE_CONFIG);
  }
  return chatPurifier.sanitize(html);
}

function toHtml(tokens: Token[]): string {
  return sanitizeHtml(markdown.parser(tokens));
}

/** The whole text at once, as every message is shown when it is not growing. */
export function renderMarkdown(text: string): string {
  return toHtml(markdown.lexer(text));
}

// Block kinds whose meaning reaches other blocks.
const LINKED_BLOCKS = new Set(["html", "def"]);
// Whether a finished block may still take in the block after it, should that one change: a
// paragraph the line right after it (a lazy line, a setext underline); a list a line that
// becomes one of its items, and an indented code block more indented lines, even across
// blank lines.
function mayTakeIn(block: Token, adjacent: boolean): boolean {
  if (block.type === "paragraph" || block.type === "text") return adjacent;
  return block.type === "list" || (block.type === "code" && block.codeBlockStyle === "indented");
}

/** Where the open end of the text begins: at the last non-blank block, or before every block that may still take it in. */
function firstOpenBlock(tokens: Token[]): number {
  let index = tokens.length - 1;
  while (index >= 0 && tokens[index].type === "space") index--;
  if (index < 0) return 0;
  for (;;) {
    let before = index - 1;
    while (before >= 0 && tokens[before].type === "space") before--;
    if (before < 0 || !mayTakeIn(tokens[before], before === index - 1)) return index;
    index = before;
  }
}

// The converted HTML of messages that were shown before, so reopening a conversation does not
// convert its messages again. Least recently used first; bounded by the characters it holds.
const CACHE_CHARACTERS = 8_000_000;
const converted = new Map<string, string>();
let cachedCharacters = 0;

export function rememberConverted(text: string, html: string): void {
  if (text.length + html.length > CACHE_CHARACTERS / 8) return;
  forgetConverted(text);
  converted.set(text, html);
  cachedCharacters += text.length + html.length;
  for (const [oldest, oldHtml] of converted) {
    if (cachedCharacters <= CACHE_CHARACTERS) break;
    converted.delete(oldest);
    cachedCharacters -= oldest.length + oldHtml.length;
  }
}

function forgetConverted(text: string): void {
  const html = converted.get(text);
  if (html === undefined) return;
  converted.delete(text);
  cachedCharacters -= text.length + html.length;
}

function takeConverted(text: string): string | undefined {
  const html = converted.get(text);
  // Taken back to the most recent end.
  if (html !== undefined) rememberConverted(text, html);
  return html;
}

export class MarkdownRenderer {
  /** The text shown now. */
  private source = "";
  /** Characters at the start of `source` whose blocks are finished and stay in the DOM. */
  private frozenLength = 0;
  /** Child nodes of the container that belong to the finished blocks. */
  private frozenNodes = 0;
  /** The text cannot be split into independent blocks: always converted whole. */
  private whole = false;

  constructor(private readonly container: HTMLElement) {}

  update(text: string): void {
    if (text === this.source) return;
    const known = this.source === "" ? takeConverted(text) : undefined;
    if (known !== undefined) {
      // Shown whole; should it grow, the next update converts it afresh.
      this.source = text;
      this.frozenLength = 0;
      this.frozenNodes = 0;
      this.container.innerHTML = known;
      return;
    }
    const grows = text.startsWith(this.source);
    const added = grows ? text.slice(this.source.length) : text;
    if (!grows) {
      this.frozenLength = 0;
      this.frozenNodes = 0;
      this.whole = false;
    }
    this.source = text;
    // The lexer turns "\r\n" into "\n", which would shift every block position afterwards.
    if (added.includes("\r")) this.whole = true;
    if (this.whole) {
      this.showWhole(text);
      return;
    }

    const tail = text.slice(this.frozenLength);
    const tokens = markdown.lexer(tail);
    if (Object.keys(tokens.links).length > 0 || tokens.some((token) => LINKED_BLOCKS.has(token.type))) {
      this.whole = true;
      this.showWhole(text);
      return;
    }

    let open = firstOpenBlock(tokens);
    let finishedText = tokens
      .slice(0, open)
      .map((token) => token.raw)
      .join("");
    // A raw text that does not match the source (the lexer rewrote it) is not frozen.
    if (!tail.startsWith(finishedText)) {
      open = 0;
      finishedText = "";
    }

    const { container } = this;
    while (container.childNodes.length > this.frozenNodes) container.lastChild!.remove();
    if (open > 0) {
      container.insertAdjacentHTML("beforeend", toHtml(tokens.slice(0, open)));
      this.frozenNodes = container.childNodes.length;
      this.frozenLength += finishedText.length;
    }
    container.insertAdjacentHTML("beforeend", toHtml(tokens.slice(open)));
  }

  private showWhole(text: string): void {
    this.frozenLength = 0;
    this.frozenNodes = 0;
    this.container.innerHTML = renderMarkdown(text);
  }
}
