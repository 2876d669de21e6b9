import "./testing/dom-compat";
import { describe, expect, it } from "vitest";
import { sanitizeHtml, serializeFragment } from "./markdown-sanitize";
import { sanitizeInParts } from "./sanitize-in-parts";

const PART = 2_000;

/** The piece sanitised in parts, each placed as it comes, and how many parts it took. */
function inParts(html: string): { html: string; parts: number; longest: number } {
  const sanitizing = sanitizeInParts(html, PART);
  let parts = 0;
  let longest = 0;
  for (let part = sanitizing.next(); part; part = sanitizing.next()) {
    part.place();
    parts++;
    longest = Math.max(longest, part.characters);
  }
  return { html: serializeFragment(sanitizing.tree), parts, longest };
}

const lines = (line: string, count = 300) => line.repeat(count);

// What the sanitiser removes in the parts (comments included) is checked in the real window:
// this DOM's node iterator loses its place once it removes a node.
describe("a long piece sanitised in parts", () => {
  it.each([
    ["a raw HTML block of spans", `<div>\n${lines("<span>inline <b>bold</b></span>\n", 2_000)}</div>`],
    [
      "containers inside containers",
      `<section><div>${lines("<p>x <b>y</b></p>")}</div><ul>${lines("<li>a<ul><li>b</li></ul></li>")}</ul></section><dl>${lines("<dd><i>d</i></dd>")}</dl>`,
    ],
    ["a container whose own attributes go", `<div style="color: red" class="x" data-z="1" title="kept">${lines("<span>a <b>b</b></span>")}</div>`],
    ["white space and text around the containers", `\n  lead &amp; <b>bold</b><div>${lines("<i>a</i> &lt;b&gt; &amp;&nbsp;c ")}</div> tail`],
    ["a table, which goes whole", `<table><tbody>${lines("<tr><td>a <b>b</b></td></tr>")}</tbody></table>`],
  ])("%s shows what the piece sanitised whole shows", (_name, html) => {
    expect(html.length).toBeGreaterThan(PART);
    expect(inParts(html).html).toBe(sanitizeHtml(html));
  });

  it("takes a large container apart, each part within its size unless one node is larger", () => {
    const taken = inParts(`<div>${lines("<span>inline <b>bold</b></span>\n", 2_000)}</div>`);
    expect(taken.parts).toBeGreaterThan(20);
    expect(taken.longest).toBeLessThanOrEqual(PART);
    // A table is no plain container: it is one part.
    expect(inParts(`<table><tbody>${lines("<tr><td>a <b>b</b></td></tr>")}</tbody></table>`).parts).toBe(1);
  });
});
