import { it, expect } from "vitest";
import { MarkdownRenderer, renderMarkdown } from "./markdown";

const docs = [
  "# Title\n\nSome *text* here.\nSecond line.\n\n- one\n- two\n\n  continued\n- three\n\n```js\nconst x = 1;\n\nmore\n```\n\nAfter **code**.\n\n> quote\nlazy\n\n| a | b |\n|---|---|\n| 1 | 2 |\nrow\n\n1. first\n2. second\n\n---\n\nend",
  "para one\n# heading\npara\n    not code\n\n    code now\n\n    more code\n\nback\n***\nsetext\n===\n\ntext\n---\n",
  "- a\n\n- b\n\n      indented\n\n  para in item\n\nout\n\n```\nunclosed fence\n\nstill",
  "[link](http://x.com) and <b>inline</b> and `code`\n\n> - list in quote\n> - b\n\n~~~\ntilde\n~~~\n\n* [ ] task\n* [x] done\n\nfinal paragraph with trailing spaces  \nbreak",
  "Text\n\n[ref]: http://example.com\n\nuse [ref]",
  "<div>\n\ninner\n\n</div>\n\nafter",
  "a\n\n\n\nb\n\n\n- c\n\n\n- d\n\ne\n  f\n\n1) x\n2) y\n\n#nohead\n\n#### h4 ####\n\n    \ttab code\n",
];

function check(doc: string, step: number) {
  const container = document.createElement("div");
  const renderer = new MarkdownRenderer(container);
  const reference = document.createElement("div");
  for (let end = 1; end <= doc.length; end += step) {
    const prefix = doc.slice(0, end);
    renderer.update(prefix);
    reference.innerHTML = renderMarkdown(prefix);
    if (container.innerHTML !== reference.innerHTML) {
      throw new Error(`mismatch at ${end}: ${JSON.stringify(prefix)}\nGOT ${container.innerHTML}\nWANT ${reference.innerHTML}`);
    }
  }
  renderer.update(doc);
  reference.innerHTML = renderMarkdown(doc);
  expect(container.innerHTML).toBe(reference.innerHTML);
}

it("matches", () => {
  for (const doc of docs) for (const step of [1, 2, 3, 7]) check(doc, step);
});
