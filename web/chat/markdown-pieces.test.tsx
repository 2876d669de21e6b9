import "./testing/dom-compat";
import { render, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { HOSTILE_MARKDOWN } from "../../tests/window/hostile-markdown.mjs";
import { CONTINUED_PARAGRAPH, CONTINUED_PARAGRAPH_CLASS } from "./continued-paragraph";
import { convertMarkdown, convertMarkdownPieces, PIECE_CHARACTERS } from "./markdown-convert";
import { ELEMENT_LIMIT } from "./markdown-limits";
import { sanitizeHtml } from "./markdown-sanitize";
import { MarkdownView } from "./MarkdownView";
import { fillBySlices } from "./progressive-fill";
import { resetStandIn, settleConversions } from "./testing/conversion-worker";
import { resetStores } from "./testing/stores";

afterEach(() => {
  resetStores();
  resetStandIn();
});

/** CONTAINER with each paragraph that continues one put back into it: what the whole text shows. */
function joinContinuedParagraphs(container: HTMLElement): HTMLElement {
  for (const continued of container.querySelectorAll(`p.${CONTINUED_PARAGRAPH_CLASS}`)) {
    const between = continued.previousSibling!;
    const paragraph = between.previousSibling as HTMLParagraphElement;
    paragraph.append(...continued.childNodes);
    between.remove();
    continued.remove();
  }
  return container;
}

const paragraphs = (count: number) => Array.from({ length: count }, (_, i) => `Paragraph ${i} with *some* text.`).join("\n\n");

describe("a conversion in pieces", () => {
  it.each<[string, string]>([
    ["a short reply", "# Title\n\nSome *text* and `code`."],
    ["thousands of paragraphs", paragraphs(2_000)],
    ["lists, quotes, code and tables", "- a\n- b\n\n> quote\n\n```js\nx = 1\n```\n\n| a |\n|---|\n| 1 |\n\n---\n\n1. one\n2. two\n".repeat(200)],
    ["reference definitions used before they are defined", "[a] and [b]\n\n".repeat(300) + "[a]: /one\n[b]: /two\n"],
    // Those shown as plain text never fill a view.
    ...HOSTILE_MARKDOWN.filter(([, , shows]) => shows === "formatted").map(([name, text]): [string, string] => [
      `the hostile reply of ${name}`,
      text,
    ]),
    ["a table of thousands of rows, and one after it", `| n |\n|---|\n${"| row |\n".repeat(3_000)}\n| m |\n|---|\n| one |\n`],
  ])("filled in turn, the pieces of %s show the whole text's HTML", (_name, text) => {
    const container = document.createElement("div");
    let done = false;
    const frames: (() => void)[] = [];
    const nextFrame = (next: () => void) => {
      frames.push(next);
      return () => void frames.splice(frames.indexOf(next), 1);
    };
    fillBySlices(container, convertMarkdownPieces(text), () => (done = true), { nextFrame });
    while (frames.length > 0) frames.shift()!();
    expect(done).toBe(true);
    const whole = document.createElement("div");
    whole.innerHTML = convertMarkdown(text);
    expect(joinContinuedParagraphs(container).innerHTML).toBe(whole.innerHTML);
  });

  it("cuts between top-level blocks, each piece within its size unless one block is larger", () => {
    const pieces = convertMarkdownPieces(`${paragraphs(2_000)}\n\n\`\`\`\n${"long code line\n".repeat(1_000)}\`\`\``);
    expect(pieces.length).toBeGreaterThan(10);
    for (const piece of pieces.slice(0, -1)) expect(piece.length).toBeLessThanOrEqual(PIECE_CHARACTERS);
    expect(pieces.at(-1)).toMatch(/^<pre><code>/);
    for (const piece of pieces) expect(piece).toMatch(/^<(p|pre)>[^]*<\/(p|code><\/pre)>\n$/);
  });

  it("cuts a long table between its rows, each later piece a table of a body alone", () => {
    const pieces = convertMarkdownPieces(`before\n\n| n | m |\n|---|---|\n${"| a row | of two cells |\n".repeat(3_000)}\nafter`);
    expect(pieces.length).toBeGreaterThan(10);
    for (const piece of pieces) expect(piece.length).toBeLessThanOrEqual(PIECE_CHARACTERS);
    expect(pieces[0]).toMatch(/^<p>before<\/p>\n<table>\n<thead>\n/);
    for (const piece of pieces.slice(1)) expect(piece).toMatch(/^<table>\n<tbody>\n<tr>\n[^]*<\/tr>\n<\/tbody>\n<\/table>\n/);
    expect(pieces.at(-1)).toMatch(/<p>after<\/p>\n$/);
  });

  it.each<[string, string]>([
    ["one line of code spans", "`a` b ".repeat(3_000)],
    ["one line of links", Array.from({ length: 3_000 }, (_, i) => `[${i}](/${i})`).join(" ")],
    ["many lines of emphasis", "some *emphasis* on a line\n".repeat(2_000)],
    ["lines that end in hard breaks", "a line **that ends** in a break  \n".repeat(2_000)],
  ])("cuts a long paragraph of %s between whole runs, each later one continuing it", (_name, text) => {
    const pieces = convertMarkdownPieces(text);
    expect(pieces.length).toBeGreaterThan(10);
    expect(pieces[0]).toMatch(/^<p>/);
    const template = document.createElement("template");
    for (const [index, piece] of pieces.entries()) {
      expect(piece.length).toBeLessThanOrEqual(PIECE_CHARACTERS + "<br>\n".length);
      if (index > 0) expect(piece.startsWith(CONTINUED_PARAGRAPH)).toBe(true);
      // No element is cut: the piece parses as it is written.
      template.innerHTML = piece;
      expect(template.innerHTML).toBe(piece);
      // Where the paragraph has line breaks, each cut follows one.
      if (text.includes("\n") && index < pieces.length - 1) expect(piece).toMatch(/(\n|<br>\n)<\/p>\n$/);
    }
  });

  it("keeps a paragraph whole that one element spans", () => {
    const text = `**${"strong words ".repeat(2_000)}end**`;
    expect(convertMarkdownPieces(text)).toEqual([convertMarkdown(text)]);
  });

  it("keeps a reply with raw HTML whole: its tags may open in one block and close in a later one", () => {
    const text = `<div>\n\n${paragraphs(500)}\n\n</div>`;
    expect(convertMarkdownPieces(text)).toEqual([convertMarkdown(text)]);
  });
});

describe("a long reply sanitised a slice at a time", () => {
  it("shows what the whole text sanitised at once shows", async () => {
    const text = paragraphs(30);
    const { container } = render(<MarkdownView text={text} />);
    await settleConversions();
    await waitFor(() => expect(container.querySelector(".markdown")?.getAttribute("aria-busy")).toBe("false"));
    expect(container.querySelector(".markdown")?.innerHTML).toBe(sanitizeHtml(convertMarkdown(text)));
  });

  it("gives the class of a continued paragraph back to the pieces that begin with one, and to nothing a reply writes", async () => {
    const long = "`a` b ".repeat(3_000);
    const written = `<p class="${CONTINUED_PARAGRAPH_CLASS}">written</p>\n\n${long}`;
    const { container, rerender } = render(<MarkdownView text={long} />);
    await settleConversions();
    await waitFor(() => expect(container.querySelector(".markdown")?.getAttribute("aria-busy")).toBe("false"));
    const shown = container.querySelectorAll(".markdown > p");
    expect(shown.length).toBe(convertMarkdownPieces(long).length);
    expect([...shown].map((paragraph) => paragraph.className)).toEqual(["", ...Array(shown.length - 1).fill(CONTINUED_PARAGRAPH_CLASS)]);
    rerender(<MarkdownView text={written} />);
    await settleConversions();
    await waitFor(() => expect(container.querySelector(".markdown")?.getAttribute("aria-busy")).toBe("false"));
    expect(container.querySelectorAll(`.${CONTINUED_PARAGRAPH_CLASS}`).length).toBe(0);
  });

  it("counts the element limit over every piece: no one piece passes it, all of them do", async () => {
    // Eleven elements a paragraph.
    const text = Array.from({ length: Math.ceil(ELEMENT_LIMIT / 11) + 10 }, () => "`a` `b` `c` `d` `e` `f` `g` `h` `i` `j`").join("\n\n");
    const pieces = convertMarkdownPieces(text);
    expect(pieces.length).toBeGreaterThan(10);
    const { container } = render(<MarkdownView text={text} />);
    await settleConversions();
    expect(container.querySelector(".plain-text-notice")?.textContent).toMatch(/: formatted, it would be too large to show$/);
  });
});
