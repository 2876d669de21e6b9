import "./testing/dom-compat";
import { fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appStore, invoke } from "../state";
import { marked } from "marked";
import { markdown, MarkdownRenderer, renderMarkdown } from "./markdown";
import { MarkdownView } from "./MarkdownView";
import { resetStores } from "./testing/stores";

vi.mock("../state", async (real) => ({ ...(await real<typeof import("../state")>()), invoke: vi.fn() }));

beforeEach(() => {
  resetStores();
  vi.mocked(invoke).mockReset();
});
afterEach(() => resetStores());

function shown(markdown: string): HTMLElement {
  const container = document.createElement("div");
  container.innerHTML = renderMarkdown(markdown);
  return container;
}

/** COUNT texts of 2 to LONGEST FRAGMENTS each, the same on every run. */
function generatedTexts(fragments: string[], seed: number, count: number, longest: number): string[] {
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
  return Array.from({ length: count }, () => {
    let text = "";
    for (let length = 2 + (next() % (longest - 1)); length > 0; length--) text += fragments[next() % fragments.length];
    return text;
  });
}

/** Streams TEXT one character at a time; every prefix shows as that prefix converted whole. */
function expectSameAtEveryLength(text: string): void {
  const streamed = document.createElement("div");
  const renderer = new MarkdownRenderer(streamed);
  for (let end = 1; end <= text.length; end++) {
    const prefix = text.slice(0, end);
    renderer.update(prefix);
    expect(streamed.innerHTML, JSON.stringify(prefix)).toBe(shown(prefix).innerHTML);
  }
}

describe("sanitising", () => {
  const hostile: Array<[string, string]> = [
    ["a script element", "Hi <script>window.__pwned = 1</script> there"],
    ["a script block", "<script>\nwindow.__pwned = 1\n</script>"],
    ["an inline event handler", 'Look <img src="x.png" onerror="window.__pwned = 1"> here'],
    ["a handler on a link", '<a href="https://x.test" onclick="window.__pwned = 1">x</a>'],
    ["a style element", "<style>body { display: none }</style>\n\ntext"],
    ["a style attribute", '<p style="position: fixed; inset: 0">cover</p>'],
    // Controls nested in a removed form are hoisted and then removed too; happy-dom's node
    // iterator does not follow such moves, so that case is checked in the real window.
    ["a form", '<form action="https://evil.test">Send us your key</form>'],
    ["a lone input", 'Type <input value="secret"> here'],
    ["a lone button", "<button onclick=\"alert(1)\">Click</button>"],
    ["an embedded frame", '<iframe src="https://evil.test"></iframe>'],
    ["a javascript: link in Markdown", "[click](javascript:window.__pwned=1)"],
    ["a javascript: link in HTML", '<a href="javascript:window.__pwned=1">click</a>'],
    ["an encoded javascript: link", '<a href="jav&#x09;ascript:alert(1)">click</a>'],
    ["an svg with a handler", '<svg onload="window.__pwned=1"><circle r="4"/></svg>'],
    ["the application's overlay class", '<div class="modal-shade"></div>'],
    [
      "a forged permission card",
      '<section class="approval" role="region" aria-label="Permission required"><h3>Permission required</h3><a class="primary" href="https://x.test">Allow once</a></section>',
    ],
    ["an id and a name", '<p id="root">x</p><a name="chat" href="#">y</a><img name="body" src="data:image/png;base64,iVBORw0KGgo=">'],
    ["a class on fenced code", "```js\nlet x;\n```"],
  ];

  it.each(hostile)("%s does not survive", (_, markdown) => {
    const element = shown(markdown);
    expect(element.querySelector("script, style, form, input, button, iframe")).toBeNull();
    for (const node of element.querySelectorAll("*")) {
      for (const attribute of node.getAttributeNames()) {
        expect(attribute.startsWith("on"), attribute).toBe(false);
        expect(["style", "class", "id", "name", "role"]).not.toContain(attribute);
        expect(attribute.startsWith("aria-"), attribute).toBe(false);
      }
      expect(node.getAttribute("href") ?? "").not.toMatch(/^\s*javascript:/i);
    }
  });

  it("keeps ordinary Markdown: headings, emphasis, code, tables, links and data-URL images", () => {
    const element = shown(
      "# Title\n\n**bold** and `code`\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n[site](https://example.com)\n\n![dot](data:image/png;base64,iVBORw0KGgo=)",
    );
    expect(element.querySelector("h1")?.textContent).toBe("Title");
    expect(element.querySelector("strong")?.textContent).toBe("bold");
    expect(element.querySelector("code")?.textContent).toBe("code");
    expect(element.querySelectorAll("td")).toHaveLength(2);
    expect(element.querySelector("a")?.getAttribute("href")).toBe("https://example.com");
    expect(element.querySelector("img")?.getAttribute("src")).toMatch(/^data:image\/png/);
  });

  it("keeps single line breaks in the text for the pre-wrap paragraphs", () => {
    expect(shown("one\ntwo").querySelector("p")?.textContent).toBe("one\ntwo");
  });
});

describe("the converter", () => {
  // The setext heading rule answers "no heading" early; where it does, the library's own rule
  // must not have found one either. Underlines after blank lines of spaces, tabs or no-break
  // spaces, indented ones, one after a reference definition, and lines that only look alike.
  const setext = [
    "Title\n===\n\ntext",
    "Title\n---",
    "one\ntwo\n  ---\nthree",
    "para\n\n===",
    "para\n \t\n---",
    "para\n\u00a0\n===",
    "para\r\n===\r\n",
    "para\n    ===",
    "para\n= =\n",
    "para\n=\n",
    "Heading\n===   \t\nafter",
    "- item\n---",
    "> quote\n===",
    "[ref]: https://example.com\nTitle\n===",
    "```\ncode\n```\nTitle\n===",
    "<div>\nx\n</div>\n===",
    "| a | b |\n|---|---|\n| 1 | 2 |\n---",
    `${"long line ".repeat(40)}\n`.repeat(12) + "===",
  ];

  it.each(setext.map((text) => [JSON.stringify(text).slice(0, 40), text]))("lexes %s exactly as the library does", (_, text) => {
    expect(markdown.lexer(text)).toEqual(marked.lexer(text));
  });

  it("lexes generated texts of underline-like fragments exactly as the library does", () => {
    const fragments = ["a", "b c", " ", "  ", "\t", "\n", "\n\n", "=", "==", "-", "---", "#", "> ", "* ", "1. ", "```", "|", "\u00a0", "\r", "[x]: /u\n"];
    for (const text of generatedTexts(fragments, 7, 2000, 15)) {
      expect(markdown.lexer(text), JSON.stringify(text)).toEqual(marked.lexer(text));
    }
  });

  it("lexes generated texts of link-like fragments exactly as the library does", () => {
    const fragments = ["http://a.io", "HTTPS://b.io/p", "ftp://f.io", "http:/x", "www.w.io", "WWW.x.io", "mailto:a@b.io", "MAILTO:c@d.io",
      "xmpp:u@h.io/r", "a.b+c@d.io", "-_@e.io", "@", "[", "]", "[x]", "(", ")", "<", ">", "*", "_", "~", "`", ".", ":", "/", "w", " ", "\n"];
    for (const text of generatedTexts(fragments, 13, 2000, 12)) {
      expect(markdown.lexer(text), JSON.stringify(text)).toEqual(marked.lexer(text));
    }
  });
});

describe("streaming", () => {
  // Texts where a later line changes how an earlier one reads: lists continued after blank
  // lines, indented code, unclosed fences, lazy quotes, tables, setext headings, reference
  // definitions that come after their use, raw HTML blocks and carriage returns.
  const texts = [
    "# Title\n\nSome *text* here.\nSecond line.\n\n- one\n- two\n\n  continued\n- three\n\n```js\nconst x = 1;\n\nmore\n```\n\nAfter **code**.\n\n> quote\nlazy\n\n| a | b |\n|---|---|\n| 1 | 2 |\nrow\n\n1. first\n2. second\n\n---\n\nend",
    "para one\n# heading\npara\n    not code\n\n    code now\n\n    more code\n\nback\n***\nsetext\n===\n\ntext\n---\n",
    "- a\n\n- b\n\n      indented\n\n  para in item\n\nout\n\n```\nunclosed fence\n\nstill",
    "a\n\n\n\nb\n\n\n- c\n\n\n- d\n\ne\n  f\n\n1) x\n2) y\n\n#nohead\n\n#### h4 ####\n\n    \ttab code\n",
    "See [the docs][1] first.\n\nMore text.\n\n[1]: https://example.com/docs",
    "Before\n\n<div>\n\ninner *text*\n\n</div>\n\nafter",
    "Line one\r\n\r\n- item\r\n- item two\r\n\r\nend",
    "1. item\n\n   ```\n   code\n\n   ```\n2. next\n\n| h | i |\n| - | - |\n| 1 | 2 |\n\nTwo lines\nof a heading\n---\n\n<details>\n\n*inside*\n\n</details>\nafter",
  ];

  it.each(texts.map((text, index) => [index, text]))("text %i shows the same at every length as converted whole", (_, text) => {
    expectSameAtEveryLength(text);
  });

  it("generated texts of block-starting fragments show the same at every length as converted whole", () => {
    const fragments = ["word ", "two words", "\n", "\n\n", "- ", "* ", "1. ", "2. ", "2", "    ", "  ", "> ", "# ", "---", "===", "```", "~~~", "| a |", "|---|", "\t", "x", ".", "-"];
    for (const text of generatedTexts(fragments, 11, 300, 20)) expectSameAtEveryLength(text);
  });

  it("starts over when the text is replaced rather than extended", () => {
    const element = document.createElement("div");
    const renderer = new MarkdownRenderer(element);
    renderer.update("# First\n\nparagraph\n\nmore");
    renderer.update("Second");
    expect(element.innerHTML).toBe(shown("Second").innerHTML);
  });

  it("converts only the open end: finished blocks keep their DOM nodes", () => {
    const element = document.createElement("div");
    const renderer = new MarkdownRenderer(element);
    renderer.update("# Title\n\nfirst paragraph\n\nsec");
    const heading = element.querySelector("h1");
    renderer.update("# Title\n\nfirst paragraph\n\nsecond paragraph");
    expect(element.querySelector("h1")).toBe(heading);
  });
});

describe("links", () => {
  it("a click on a link goes to the host with the absolute address and the page stays", async () => {
    vi.mocked(invoke).mockResolvedValue(null);
    const { container } = render(<MarkdownView text={"[docs](https://example.com/a) and [local](/help)"} />);
    const [web, local] = container.querySelectorAll("a");
    expect(fireEvent.click(web)).toBe(false);
    fireEvent.click(local.appendChild(document.createElement("span")));
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["open_external", { url: "https://example.com/a" }],
      ["open_external", { url: new URL("/help", location.href).href }],
    ]);
  });

  it("a link inside an inline graphic is resolved too", () => {
    vi.mocked(invoke).mockResolvedValue(null);
    const { container } = render(<MarkdownView text={'<svg><a href="https://example.com/svg"><text>x</text></a></svg>'} />);
    fireEvent.click(container.querySelector("a")!);
    expect(vi.mocked(invoke).mock.calls).toEqual([["open_external", { url: "https://example.com/svg" }]]);
  });

  it("a link the host refuses shows the host's text in the banner", async () => {
    vi.mocked(invoke).mockRejectedValue(new Error("Only HTTP and HTTPS links can be opened."));
    const { container } = render(<MarkdownView text={"[mail](mailto:me@example.com)"} />);
    fireEvent.click(container.querySelector("a")!);
    await waitFor(() => expect(appStore.get().error).toBe("Only HTTP and HTTPS links can be opened."));
  });

  it("a click beside the links calls nothing", () => {
    const { container } = render(<MarkdownView text={"plain **text**"} />);
    fireEvent.click(container.querySelector("strong")!);
    expect(invoke).not.toHaveBeenCalled();
  });
});
