// Markdown to HTML with markdown-it: CommonMark with GitHub's tables, strikethrough, bare links
// and task lists, raw HTML passed through. Its parser is built to take time in proportion to
// its input, also on the inputs that make other converters backtrack or recurse (the bench
// web/bench/markdown-libraries.bench.mjs compares it with the others). It needs no page: the
// conversion runs in a worker (markdown-worker.ts), and its HTML is sanitised on the page
// before it is shown.

import MarkdownIt, { type Env, type StateCore, type StateInline, type Token } from "markdown-it";
import { boundCombiningRuns } from "./combining-marks";
import { CONTINUED_PARAGRAPH } from "./continued-paragraph";

// A task list item begins with "[ ] ", "[x] " or "[X] ". The sanitiser removes form controls,
// so its state is shown as a ballot box character instead of a checkbox.
const TASK_MARKER = /^\[([ xX])\] /;

function taskLists(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 2; i < tokens.length; i++) {
    const inline = tokens[i];
    if (inline.type !== "inline" || tokens[i - 1].type !== "paragraph_open" || tokens[i - 2].type !== "list_item_open") continue;
    const first = inline.children?.[0];
    const marker = first?.type === "text" ? TASK_MARKER.exec(first.content) : null;
    if (!first || !marker) continue;
    first.content = `${marker[1] === " " ? "\u2610" : "\u2611"} ${first.content.slice(marker[0].length)}`;
  }
}

/** The converter: raw HTML on (the sanitiser decides what of it stays), bare links found. */
const markdown = new MarkdownIt({ html: true, linkify: true });
markdown.core.ruler.after("inline", "task-lists", taskLists);

// Bare links as GitHub finds them: with a scheme, an e-mail address, or a host after "www.".
// A bare host name alone ("main.py") stays text.
let wwwHost: RegExp | undefined;
markdown.linkify.add("www.", {
  validate(text, position, self) {
    wwwHost ??= new RegExp(`^${self.re.get_url_host_port().source}${self.re.get_path().source}`, "i");
    return wwwHost.exec(text.slice(position))?.[0].length ?? 0;
  },
  normalize(match) {
    match.url = `http://${match.url}`;
  },
});

// The inline parser's worst cases grow faster than their input: each "[" that no "]" closes
// scans the rest of its paragraph for one, and tens of thousands of emphasis or strikethrough
// markers in one paragraph cost far more than their share. Both are bounded per paragraph
// (per inline run the parser sees), far beyond what any written text uses, so every reply
// stays formatted and only the excess shows as the characters it is.

/** Emphasis and strikethrough marker runs formatted in one paragraph; later ones are text. */
export const MARKER_RUNS_LIMIT = 3_000;
/** Characters the link labels of one paragraph may scan, per character of the paragraph. */
const LABEL_SCAN_PER_CHARACTER = 16;
const LABEL_SCAN_BASE = 2_000_000;

const markerRuns = new WeakMap<StateInline, number>();
// Where markdown-it's own text rule stops: a character some inline rule may begin at.
const TEXT_ENDS = new Set("\n!#$%&*+-:<=>@[\\]^_`{}~");
function boundMarkerRuns(name: string, markers: string): void {
  const rule = markdown.inline.ruler.__rules__.find((entry) => entry.name === name)?.fn;
  if (!rule) throw new Error(`no inline rule ${name}`);
  markdown.inline.ruler.at(name, (state, silent) => {
    const marker = state.src[state.pos];
    if (silent || !markers.includes(marker)) return rule(state, silent);
    const runs = (markerRuns.get(state) ?? 0) + 1;
    markerRuns.set(state, runs);
    if (runs <= MARKER_RUNS_LIMIT) return rule(state, silent);
    // The run and the plain text after it, up to what another rule may take, in one piece.
    let end = state.pos;
    while (end < state.posMax && state.src[end] === marker) end++;
    while (end < state.posMax && !TEXT_ENDS.has(state.src[end])) end++;
    state.pending += state.src.slice(state.pos, end);
    state.pos = end;
    return true;
  });
}

const labelScans = new WeakMap<StateInline, number>();
const parseLinkLabel = markdown.helpers.parseLinkLabel;
markdown.helpers.parseLinkLabel = (state, start, disableNested) => {
  const spent = labelScans.get(state) ?? 0;
  if (spent > LABEL_SCAN_PER_CHARACTER * state.posMax + LABEL_SCAN_BASE) return -1;
  const end = parseLinkLabel(state, start, disableNested);
  labelScans.set(state, spent + (end < 0 ? state.posMax : end) - start);
  return end;
};
// A destination in angle brackets or a title that nothing closes is scanned to the end of its
// paragraph for every "(" or "[" before it, the same way: the scans of one text share a bound.
// A scan that fails counts as far as it may have read: to the end of the paragraph, or for a
// bare destination to the first space. One that never began counts nothing: the parser asks
// for a title after every destination, also where the ")" follows at once.
const destinationScans = { source: "", spent: 0 };
function scanned(start: number, end: number): void {
  destinationScans.spent += end - start;
}
function overBound(source: string, max: number): boolean {
  if (source !== destinationScans.source) Object.assign(destinationScans, { source, spent: 0 });
  return destinationScans.spent > LABEL_SCAN_PER_CHARACTER * Math.max(max, source.length) + LABEL_SCAN_BASE;
}
/** How far a failed destination may have read: to the end, or for a bare one to a space. */
function failedDestinationEnd(source: string, start: number, max: number): number {
  if (source[start] === "<") return max;
  const space = source.indexOf(" ", start);
  return space < 0 ? max : Math.min(max, space);
}
const parseLinkDestination = markdown.helpers.parseLinkDestination;
markdown.helpers.parseLinkDestination = (source, start, max) => {
  if (overBound(source, max)) return { ok: false, pos: start, str: "" };
  const result = parseLinkDestination(source, start, max);
  scanned(start, result.ok ? result.pos : failedDestinationEnd(source, start, max));
  return result;
};
const TITLE_MARKERS = new Set(`"'(`);
const parseLinkTitle = markdown.helpers.parseLinkTitle;
markdown.helpers.parseLinkTitle = (source, start, max, previous) => {
  if (overBound(source, max)) return { ok: false, can_continue: false, pos: start, str: "", marker: 0 };
  const result = parseLinkTitle(source, start, max, previous);
  const began = previous !== undefined || TITLE_MARKERS.has(source[start]);
  scanned(start, result.ok ? result.pos : began ? max : start);
  return result;
};
boundMarkerRuns("emphasis", "*_");
boundMarkerRuns("strikethrough", "~");

// A comment that is never closed would hide everything after it, to the end of the reply: such
// raw HTML is shown as the text it is.
function unclosedComment(html: string): boolean {
  const opened = html.lastIndexOf("<!--");
  return opened >= 0 && html.indexOf("-->", opened + 4) < 0;
}
const rules = markdown.renderer.rules;
const asHtml = { block: rules.html_block!, inline: rules.html_inline! };
rules.html_block = (tokens, index, options, env, self) => {
  const content = tokens[index].content;
  return unclosedComment(content)
    ? `<p>${markdown.utils.escapeHtml(content)}</p>\n`
    : asHtml.block(tokens, index, options, env, self);
};
rules.html_inline = (tokens, index, options, env, self) => {
  const content = tokens[index].content;
  return unclosedComment(content) ? markdown.utils.escapeHtml(content) : asHtml.inline(tokens, index, options, env, self);
};

/** Characters of HTML a piece holds at most, unless one block alone is longer. */
export const PIECE_CHARACTERS = 4_000;

function hasRawHtml(tokens: readonly Token[]): boolean {
  return tokens.some((token) => token.type === "html_block" || token.children?.some((child) => child.type === "html_inline"));
}

/**
 * The pieces of the table of tokens FROM to TO (its closing token), when it is longer than a
 * piece: the table with its head and first rows, then tables of the next rows that continue it,
 * each a body without a head. No Markdown table lacks a head, so the view knows them for what
 * they are and puts their rows into the table before them (progressive-fill.ts).
 */
function tablePieces(tokens: readonly Token[], from: number, to: number, render: (from: number, to: number) => string): string[] {
  let bodyOpen = from;
  while (bodyOpen < to && tokens[bodyOpen].type !== "tbody_open") bodyOpen++;
  if (bodyOpen === to) return [render(from, to + 1)];
  const close = render(to - 1, to + 1);
  const continued = render(from, from + 1) + render(bodyOpen, bodyOpen + 1);
  const pieces: string[] = [];
  let piece = render(from, bodyOpen + 1);
  let rows = 0;
  let rowStart = bodyOpen + 1;
  for (let index = rowStart; index < to - 1; index++) {
    if (tokens[index].type !== "tr_close") continue;
    const row = render(rowStart, index + 1);
    rowStart = index + 1;
    if (rows > 0 && piece.length + row.length + close.length > PIECE_CHARACTERS) {
      pieces.push(piece + close);
      piece = continued;
      rows = 0;
    }
    piece += row;
    rows++;
  }
  pieces.push(piece + close);
  return pieces;
}

/**
 * The pieces of the top-level paragraph of tokens FROM to TO (its closing token), when it is
 * longer than a piece: its inline content cut between whole runs (an element never spans two),
 * each later run in a paragraph that continues the one before. A line break stays with the line
 * it ends (a piece may pass its size by one), so a cut falls after one wherever the paragraph
 * has them, and the lines show as they would whole.
 */
function paragraphPieces(
  tokens: readonly Token[],
  from: number,
  to: number,
  env: Env,
  render: (from: number, to: number) => string,
): string[] {
  const inline = tokens[from + 1];
  const children = inline.children ?? [];
  if (to !== from + 2 || inline.type !== "inline" || children.length === 0) return [render(from, to + 1)];
  const close = markdown.renderer.renderToken(tokens as Token[], to, markdown.options);
  const pieces: string[] = [];
  let opening = markdown.renderer.renderToken(tokens as Token[], from, markdown.options);
  let part = "";
  // Where the part's last line break ends: a cut falls there when the part has one.
  let lineEnd = 0;
  const fits = (run: string) => opening.length + part.length + run.length + close.length <= PIECE_CHARACTERS;
  const cutAt = (end: number) => {
    pieces.push(opening + part.slice(0, end) + close);
    opening = CONTINUED_PARAGRAPH;
    part = part.slice(end);
    lineEnd = 0;
  };
  let depth = 0;
  let runStart = 0;
  children.forEach((child, index) => {
    depth += child.nesting;
    if (depth !== 0) return;
    const run = markdown.renderer.renderInline(children.slice(runStart, index + 1), markdown.options, env);
    runStart = index + 1;
    if (run === "") return;
    const lineBreak = child.type === "softbreak" || child.type === "hardbreak";
    if (part !== "" && !lineBreak && !fits(run)) {
      cutAt(lineEnd > 0 ? lineEnd : part.length);
      if (part !== "" && !fits(run)) cutAt(part.length);
    }
    part += run;
    if (lineBreak) lineEnd = part.length;
  });
  pieces.push(opening + part + close);
  return pieces;
}

/**
 * The text converted whole, not yet sanitised, in pieces of whole top-level blocks, so that the
 * page can sanitise and lay out a long reply a piece at a time; a table longer than a piece is
 * cut between its rows, a paragraph between its runs of inline content. Filled into a view in
 * turn, they show the HTML of the whole text, a long paragraph as several that continue it. A
 * text with raw HTML is one piece: its tags may open in one block and close in another, which
 * only the whole parses as written, and no later piece can begin as a reply wrote it. Runs of
 * combining marks are cut, as in every view.
 */
export function convertMarkdownPieces(text: string): string[] {
  const env: Env = {};
  const tokens = markdown.parse(boundCombiningRuns(text), env);
  const render = (from: number, to: number) => markdown.renderer.render(tokens.slice(from, to), markdown.options, env);
  if (hasRawHtml(tokens)) return [render(0, tokens.length)];
  const pieces: string[] = [];
  let piece = "";
  let start = 0;
  tokens.forEach((token, index) => {
    // A top-level block ends with its closing token, or is one token (a rule, a code block).
    if (token.level !== 0 || token.nesting === 1) return;
    const block = render(start, index + 1);
    const long = block.length > PIECE_CHARACTERS;
    const [first, ...continuing] =
      long && token.type === "table_close"
        ? tablePieces(tokens, start, index, render)
        : long && token.type === "paragraph_close"
          ? paragraphPieces(tokens, start, index, env, render)
          : [block];
    start = index + 1;
    if (piece !== "" && piece.length + first.length > PIECE_CHARACTERS) {
      pieces.push(piece);
      piece = "";
    }
    piece += first;
    // Each table or paragraph that continues one begins a piece, where the page looks for it.
    for (const rows of continuing) {
      pieces.push(piece);
      piece = rows;
    }
  });
  if (piece !== "" || pieces.length === 0) pieces.push(piece);
  return pieces;
}

/**
 * The text converted whole, not yet sanitised; runs of combining marks cut, as in every view.
 * What the pieces of `convertMarkdownPieces` show, in one string.
 */
export function convertMarkdown(text: string): string {
  return markdown.render(boundCombiningRuns(text));
}
