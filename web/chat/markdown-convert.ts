// Markdown to HTML with marked and its default options. It needs no page: the conversion runs
// in a worker (markdown-worker.ts), and its HTML is sanitised on the page before it is shown.

import { Marked } from "marked";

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

/** The text converted whole, not yet sanitised. */
export function convertMarkdown(text: string): string {
  return markdown.parse(text, { async: false });
}

/** Elements nested deeper than this are not laid out: each level costs the page more than the last. */
export const NESTING_LIMIT = 64;
/**
 * Nor more elements than this in one reply: laying them out costs the page about 10 ms per
 * thousand (a table cell nearly 20), all in one task, which an agent can make as long as it likes.
 */
export const ELEMENT_LIMIT = 2_500;
const VOID_ELEMENTS = new Set(["area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"]);
const TAG = /<(\/?)([a-zA-Z][a-zA-Z0-9-]*)(?:[^>"']|"[^"]*"|'[^']*')*?(\/?)>/g;

/**
 * Why HTML would be too costly to lay out: elements nested deeper than the limit ("deep"; a tag
 * left open counts as open to the end) or more elements than the limit ("large"); null when neither.
 */
export function beyondLayoutLimits(html: string): "deep" | "large" | null {
  let depth = 0;
  let elements = 0;
  for (const [, closing, name, selfClosing] of html.matchAll(TAG)) {
    if (closing) {
      depth = Math.max(0, depth - 1);
      continue;
    }
    if (++elements > ELEMENT_LIMIT) return "large";
    if (!selfClosing && !VOID_ELEMENTS.has(name.toLowerCase()) && ++depth > NESTING_LIMIT) return "deep";
  }
  return null;
}
