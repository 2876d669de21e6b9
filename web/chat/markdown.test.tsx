import "./testing/dom-compat";
import { act, fireEvent, render, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { appStore, invoke } from "../state";
import { convertMarkdown, MARKER_RUNS_LIMIT } from "./markdown-convert";
import { beyondLayoutLimits, NESTING_LIMIT, showsNothing } from "./markdown-limits";
import { sanitizeHtml, sanitizeToFragment } from "./markdown-sanitize";
import { MarkdownView, PENDING_CLIP } from "./MarkdownView";
import { CONVERSION_BUDGET_MS, resetConversions, UNNEEDED_WORKER_MS, WORKER_START_LIMIT_MS } from "./markdown-conversions";
import { PATHOLOGICAL_INPUTS } from "./testing/pathological-inputs.mjs";
import { HANG, resetStandIn, settleConversions, standIn } from "./testing/conversion-worker";
import { resetStores } from "./testing/stores";

vi.mock("../state", async (real) => ({ ...(await real<typeof import("../state")>()), invoke: vi.fn() }));

beforeEach(() => {
  resetStores();
  resetStandIn();
  vi.mocked(invoke).mockReset();
});
afterEach(() => resetStores());

/** The text converted whole and sanitised, as the view shows it. */
function shown(markdown: string): HTMLElement {
  const container = document.createElement("div");
  container.innerHTML = sanitizeHtml(convertMarkdown(markdown));
  return container;
}

const settle = settleConversions;

async function view(text: string): Promise<HTMLElement> {
  const { container } = render(<MarkdownView text={text} />);
  await settle();
  return container;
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
    ["a lone button", '<button onclick="alert(1)">Click</button>'],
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
    // The application's own state attributes: a reply marked "copied" would show its badge.
    ["a data attribute", '<span data-copied data-focus-stand-in tabindex="-1">Copy</span>'],
    ["an id and a name", '<p id="root">x</p><a name="chat" href="#">y</a><img name="body" src="data:image/png;base64,iVBORw0KGgo=">'],
    ["a class on fenced code", "```js\nlet x;\n```"],
    // One each: happy-dom's iterator loses its place when a removed element's content moves.
    ["a text area", "Key: <textarea>paste here</textarea>"],
    ["a list box", '<select size="3"></select>'],
    ["a label", "<label>Password</label>"],
    ["a font", '<font color="red" size="7">big</font>'],
    ["a marquee", "<marquee>moving</marquee>"],
    ["a centre", "<center>mid</center>"],
    ["a big text", "<big>large</big>"],
    ["a blink", "<blink>x</blink>"],
    ["a dialog", "<dialog open>Permission required</dialog>"],
  ];
  const FORBIDDEN = "script, style, form, input, button, iframe, textarea, select, option, label, font, marquee, center, big, blink, tt, dialog";

  it.each(hostile)("%s does not survive", (_, markdown) => {
    const element = shown(markdown);
    expect(element.querySelector(FORBIDDEN)).toBeNull();
    for (const node of element.querySelectorAll("*")) {
      for (const attribute of node.getAttributeNames()) {
        expect(attribute.startsWith("on"), attribute).toBe(false);
        expect(["style", "class", "id", "name", "role"]).not.toContain(attribute);
        expect(attribute.startsWith("aria-"), attribute).toBe(false);
        expect(attribute.startsWith("data-"), attribute).toBe(false);
      }
      expect(node.getAttribute("href") ?? "").not.toMatch(/^\s*javascript:/i);
    }
  });

  // Only a link element keeps an address: MathML makes any element with one a link, and the
  // view hands only link elements to the host.
  it.each([
    // MathML is checked in the real window: happy-dom drops it whole.
    ["an image map area", '<map><area href="?x" shape="rect" coords="0,0,9,9"></map>'],
    ["an SVG image", '<svg><image href="?x" width="9" height="9"/></svg>'],
    ["an SVG reuse", '<svg><use xlink:href="?x"/></svg>'],
  ])("%s loses its address", (_, markdown) => {
    const addressed = [...shown(markdown).querySelectorAll("*")].filter((node) => node.hasAttribute("href") || node.hasAttribute("xlink:href"));
    expect(addressed.map((node) => node.localName)).toEqual([]);
  });

  it("keeps the address of links in HTML and SVG", () => {
    const element = shown(
      '[web](https://example.com/a) <svg><a href="https://example.com/b"><text>b</text></a><a xlink:href="https://example.com/c"><text>c</text></a></svg>',
    );
    expect([...element.querySelectorAll("a")].map((a) => a.getAttribute("href") ?? a.getAttribute("xlink:href"))).toEqual([
      "https://example.com/a",
      "https://example.com/b",
      "https://example.com/c",
    ]);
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

  it("keeps single line breaks in the text for the pre-line paragraphs", () => {
    expect(shown("one\ntwo").querySelector("p")?.textContent).toBe("one\ntwo");
  });
});

describe("the converter", () => {
  // The inputs on which converters are known to take more than linear time, at a size that
  // takes a quadratic one seconds: each converts, and to what a reader expects of it.
  it.each(PATHOLOGICAL_INPUTS.map(({ name, make, expect }) => [name, make(2_000), expect] as const))("%s converts", (_, text, expected) => {
    expect(convertMarkdown(text).length).toBeGreaterThan(0);
    if (expected) expect(shown(text).querySelectorAll(expected.selector).length).toBeGreaterThanOrEqual(expected.atLeast);
  });

  // Bounds that keep the inline parser linear leave written text formatted: only markers past
  // thousands in one paragraph show as the characters they are.
  it.each([
    ["emphasis past the limit of marker runs", "*a* ".repeat(MARKER_RUNS_LIMIT / 2 + 5), "em", MARKER_RUNS_LIMIT / 2, "*a* *a*"],
    ["strikethrough past it", "~~a~~ ".repeat(MARKER_RUNS_LIMIT / 2 + 5), "s", MARKER_RUNS_LIMIT / 2, "~~a~~ ~~a~~"],
    ["a link after a thousand stray brackets", "[a ".repeat(1_000) + "[x](https://x.test)", "a", 1, null],
    [
      "thousands of written links, with and without titles",
      Array.from({ length: 3_000 }, (_, i) => `[${i}](/${i}${i % 2 ? "" : ' "t"'})`).join(" "),
      "a",
      3_000,
      null,
    ],
    ["thousands of links in angle brackets", "[a](<https://x.test>) ".repeat(3_000), "a", 3_000, null],
  ])("%s", (_, text, selector, count, literal) => {
    const element = shown(text);
    expect(element.querySelectorAll(selector).length).toBe(count);
    if (literal) expect(element.textContent).toContain(literal);
  });

  it("a comment never closed shows as text instead of hiding the rest", () => {
    expect(shown("Intro\n\n<!-- never closed\n\nall the rest").textContent).toBe("Intro\n<!-- never closed\n\nall the rest\n");
  });

  it("keeps GitHub's tables, task lists, strikethrough and bare links", () => {
    const element = shown("| a | b |\n|---|--:|\n| 1 | 2 |\n\n- [ ] open\n- [x] done\n\n~~gone~~ see www.example.com or https://example.com/x.");
    expect([...element.querySelectorAll("td")].map((cell) => cell.textContent)).toEqual(["1", "2"]);
    expect([...element.querySelectorAll("li")].map((item) => item.textContent)).toEqual(["\u2610 open", "\u2611 done"]);
    expect(element.querySelector("s")?.textContent).toBe("gone");
    expect([...element.querySelectorAll("a")].map((link) => link.getAttribute("href"))).toEqual(["http://www.example.com", "https://example.com/x"]);
  });
});

describe("streaming", () => {
  // A streamed text must end as the same text converted whole, and show on the way only
  // conversions of whole texts it was given: no result may mix two texts, nor keep a
  // structure that a later chunk changed (a quote that swallows a paragraph, a list that a
  // later line continues, a reference defined after its use).
  const fragments = [
    "> quote\n",
    "***",
    "bold*** tail\n",
    "word ",
    "two words",
    "\n",
    "\n\n",
    "- ",
    "* ",
    "1. ",
    "    ",
    "> ",
    "# ",
    "---",
    "===",
    "```",
    "| a |",
    "|---|",
    "[x]",
    "[x]: /u\n",
    "<div>",
    "</div>",
    "*",
    "_",
    "`",
    "\r\n",
    "lazy",
  ];

  /** What the view shows of the converted HTML, without the copy buttons it adds to code blocks. */
  function convertedHtml(element: Element): string {
    const copy = element.cloneNode(true) as Element;
    for (const button of copy.querySelectorAll(".copy-code")) button.remove();
    return copy.innerHTML;
  }

  async function streamInChunks(text: string, cuts: number[]): Promise<{ end: string; seen: string[] }> {
    const { container, rerender } = render(<MarkdownView text="" />);
    const wholeOf = new Map<string, string>([["", ""]]);
    const seen: string[] = [];
    let start = 0;
    for (const cut of [...cuts, text.length]) {
      const prefix = text.slice(0, cut);
      if (cut <= start) continue;
      start = cut;
      wholeOf.set(shown(prefix).innerHTML, prefix);
      rerender(<MarkdownView text={prefix} />);
      // Sometimes the next chunk comes before the conversion of this one has answered.
      if (cut % 3 === 0) await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
      const markdownElement = container.querySelector(".markdown:not(.plain-text)");
      if (markdownElement && !markdownElement.classList.contains("pending")) seen.push(convertedHtml(markdownElement));
    }
    await settle();
    const plain = container.querySelector(".plain-text") !== null;
    const shownNow = plain ? "plain" : convertedHtml(container.querySelector(".markdown")!);
    return { end: shownNow, seen: seen.filter((html) => !wholeOf.has(html)) };
  }

  /** What a view of the whole text shows: its sanitised HTML, or plain text when that shows nothing. */
  function wholeView(text: string): string {
    const html = shown(text);
    return /\p{L}/u.test(text) && showsNothing(html) ? "plain" : html.innerHTML;
  }

  it("the issue's chunks end inside the quote, as the whole text", async () => {
    const text = "> quote\n***bold*** tail\n";
    const { end } = await streamInChunks(text, [8, 11]);
    expect(end).toBe(wholeView(text));
    expect(shown(text).querySelector("blockquote strong")?.textContent).toBe("bold");
  });

  it("random documents cut into random chunks end as converted whole", async () => {
    let seed = 20;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648);
    for (let documentIndex = 0; documentIndex < 150; documentIndex++) {
      let text = "";
      for (let length = 2 + (next() % 24); length > 0; length--) text += fragments[next() % fragments.length];
      const cuts = Array.from({ length: 1 + (next() % 8) }, () => next() % text.length).sort((a, b) => a - b);
      const { end, seen } = await streamInChunks(text, cuts);
      expect(end, JSON.stringify({ text, cuts })).toBe(wholeView(text));
      expect(seen, JSON.stringify({ text, cuts })).toEqual([]);
    }
  });

  it("a cached result is the whole text's: a text shown again converts nothing", async () => {
    const text = "# Title\n\nSome *text*";
    const first = render(<MarkdownView text={text} />);
    await settle();
    first.unmount();
    let conversions = 0;
    const { standIn } = await import("./testing/conversion-worker");
    const real = standIn.convert;
    standIn.convert = (value) => (conversions++, real(value));
    const { container } = render(<MarkdownView text={text} />);
    expect(container.querySelector("h1")?.textContent).toBe("Title");
    await settle();
    expect(conversions).toBe(0);
  });
});

describe("until the first conversion", () => {
  it.each([
    ["a short text shows whole", 100],
    ["a long text shows only its start", 10_000],
  ])("%s", async (_, words) => {
    const text = Array.from({ length: words }, (_, n) => `w${n}`).join(" ");
    const { container } = render(<MarkdownView text={text} />);
    const pending = container.querySelector(".markdown.pending")?.textContent;
    expect(pending).toBe(text.length > PENDING_CLIP ? `${text.slice(0, PENDING_CLIP)}…` : text);
    await settle();
    expect(container.querySelector(".markdown:not(.pending) p")?.textContent).toBe(text);
  });

  it("a view is busy until it shows its own text's result: first none, then an earlier text's", async () => {
    const busy = (container: HTMLElement) => container.querySelector(".markdown")?.getAttribute("aria-busy");
    const { container, rerender } = render(<MarkdownView text="first *text*" />);
    expect(busy(container)).toBe("true");
    await settle();
    expect(busy(container)).toBe("false");
    rerender(<MarkdownView text="first *text* grown" />);
    expect([busy(container), container.querySelector("p")?.textContent]).toEqual(["true", "first text"]);
    await settle();
    expect([busy(container), container.querySelector("p")?.textContent]).toEqual(["false", "first text grown"]);
  });
});

/** A raw HTML block long enough to be sanitised in parts, with DEPTH divs nested in it. */
const nestedInLongBlock = (depth: number) =>
  `<div>\n${"<span>filler <b>bold</b></span>\n".repeat(400)}${"<div>".repeat(depth)}x${"</div>".repeat(depth)}\n</div>`;

describe("layout limits, counted on the tree the page builds", () => {
  const within = NESTING_LIMIT - 2;
  // The element count with a small limit: the page's own tree of 50,000 is the window tests'.
  const elementLimit = 200;
  const rows = (count: number) => `| a |\n|---|\n${"| cell |\n".repeat(count)}`;
  const count = (html: string) => beyondLayoutLimits(sanitizeToFragment(html), { elementLimit });
  it.each([
    ["quotes past the depth", convertMarkdown(">".repeat(NESTING_LIMIT + 1) + " x"), "deep"],
    ["quotes within it", convertMarkdown(">".repeat(within) + " x"), null],
    ["raw HTML left open", "<div>".repeat(NESTING_LIMIT + 1), "deep"],
    // The parser takes "<div/>" as an opening tag: they nest.
    ["divs written as self-closing", "<div/>".repeat(NESTING_LIMIT + 1) + "x", "deep"],
    [
      "siblings, void and self-closed elements",
      "<br>".repeat(50) + "<svg>" + "<circle r='1'/>".repeat(50) + "</svg>" + "<p><em>a</em></p>".repeat(30),
      null,
    ],
    ["a quoted '>' inside an attribute", `${'<span title="a>b">'.repeat(within)}x${"</span>".repeat(within)}`, null],
    ["a table within the element count", convertMarkdown(rows(elementLimit / 2 - 5)), null],
    ["a table past it", convertMarkdown(rows(elementLimit / 2)), "large"],
  ])("%s", (_, html, limit) => {
    expect(count(html)).toBe(limit);
  });

  it.each([
    ["nested past the depth", ">".repeat(NESTING_LIMIT + 1) + " x", /: formatted, it would be nested too deeply to show$/],
    ["markup without text", "<div></div><span> </span>", /: formatted, it would show nothing$/],
    // Sanitised a part at a time: the limits count the parts where they are placed.
    ["nested past the depth in a long raw HTML block", nestedInLongBlock(NESTING_LIMIT), /: formatted, it would be nested too deeply to show$/],
    ["a long raw HTML block without text", `<div>\n${"<span> </span>\n".repeat(1_000)}</div>`, /: formatted, it would show nothing$/],
  ])("a reply %s shows as plain text with its notice first", async (_, text, notice) => {
    const container = await view(text);
    expect(container.querySelector(".plain-text-notice")?.textContent).toMatch(notice);
    expect(container.querySelector(".plain-text > :first-child .plain-text-notice")).not.toBeNull();
    expect(text.startsWith(container.querySelector(".plain-text-body")?.textContent ?? "-")).toBe(true);
  });

  it("a long raw HTML block nested to the depth, sanitised in parts, is formatted", async () => {
    const container = await view(nestedInLongBlock(NESTING_LIMIT - 1));
    expect(container.querySelector(".plain-text")).toBeNull();
    expect(container.querySelector(".markdown")).not.toBeNull();
  });

  it("an image alone is not empty", async () => {
    const container = await view("![dot](data:image/png;base64,iVBORw0KGgo=)");
    expect(container.querySelector(".plain-text")).toBeNull();
    expect(container.querySelector("img")).not.toBeNull();
  });
});

describe("a conversion that fails or overruns", () => {
  it("a converter error shows the text as plain text with a notice", async () => {
    standIn.convert = () => {
      throw new RangeError("Maximum call stack size exceeded");
    };
    const container = await view(">>>> deep");
    expect(container.querySelector(".plain-text-notice")?.textContent).toBe("Shown as plain text (9 characters): it could not be formatted");
    expect(container.querySelector(".plain-text-body")?.textContent).toBe(">>>> deep");
  });

  it("one past its budget is plain text, the worker is replaced, the next text converts, and reopening converts nothing", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      standIn.convert = (text) => (text.startsWith("slow") ? HANG : convertMarkdown(text));
      const slow = render(<MarkdownView text="slow *text*" />);
      const fast = render(<MarkdownView text="fast *text*" />);
      const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
      await advance(CONVERSION_BUDGET_MS - 1);
      expect(slow.container.querySelector(".plain-text")).toBeNull();
      await advance(1);
      await advance(10);
      expect(slow.container.querySelector(".plain-text-notice")?.textContent).toMatch(/: formatting it took too long$/);
      expect(fast.container.querySelector("em")?.textContent).toBe("text");
      expect([standIn.started, standIn.terminated]).toEqual([2, 1]);
      slow.unmount();
      const again = render(<MarkdownView text="slow *text*" />);
      expect(again.container.querySelector(".plain-text-notice")?.textContent).toMatch(/took too long$/);
      expect(standIn.started).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the worker's life", () => {
  const advance = (ms: number) => act(async () => void vi.advanceTimersByTime(ms));
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] }));
  afterEach(() => vi.useRealTimers());

  it("a worker slow to load does not make its text slow; one that never loads ends it as plain text", async () => {
    standIn.loadMs = CONVERSION_BUDGET_MS * 3;
    const late = render(<MarkdownView text="late *text*" />);
    await advance(CONVERSION_BUDGET_MS * 3 + 10);
    expect(late.container.querySelector("em")?.textContent).toBe("text");
    resetStandIn();
    standIn.loadMs = Infinity;
    const never = render(<MarkdownView text="never *text*" />);
    await advance(WORKER_START_LIMIT_MS - 10);
    expect(never.container.querySelector(".markdown.pending")).not.toBeNull();
    await advance(20);
    expect(never.container.querySelector(".plain-text-notice")?.textContent).toMatch(/: it could not be formatted$/);
  });

  it("a replaced worker's late error does not end the next conversion", async () => {
    standIn.convert = (text) => (text.startsWith("slow") ? HANG : convertMarkdown(text));
    render(<MarkdownView text="slow" />);
    await advance(CONVERSION_BUDGET_MS + 10);
    standIn.convert = (text) => (text.startsWith("next") ? HANG : convertMarkdown(text));
    const next = render(<MarkdownView text="next *text*" />);
    await advance(10);
    standIn.workers[0].onerror?.(new Event("error"));
    standIn.convert = convertMarkdown;
    await advance(10);
    expect(next.container.querySelector(".plain-text")).toBeNull();
    expect(standIn.terminated).toBe(1);
  });

  it("a worker no view needs ends, a view swapped for another keeps it, and the next view starts a new one", async () => {
    const first = render(<MarkdownView text="one *text*" />);
    const second = render(<MarkdownView text="two *text*" />);
    await advance(10);
    first.unmount();
    await advance(UNNEEDED_WORKER_MS * 2);
    expect(standIn.terminated).toBe(0);
    // Another conversation opened: its views come in the render that takes the old ones away.
    second.unmount();
    const swapped = render(<MarkdownView text="swapped *text*" />);
    await advance(UNNEEDED_WORKER_MS * 2);
    expect([standIn.started, standIn.terminated]).toEqual([1, 0]);
    swapped.unmount();
    await advance(UNNEEDED_WORKER_MS - 10);
    expect(standIn.terminated).toBe(0);
    await advance(20);
    expect(standIn.terminated).toBe(1);
    const next = render(<MarkdownView text="next *text*" />);
    await advance(10);
    expect(next.container.querySelector("em")?.textContent).toBe("text");
    expect(standIn.started).toBe(2);
  });

  it("dropping the results converts again what a view still waits for", async () => {
    standIn.convert = () => HANG;
    const waiting = render(<MarkdownView text="wait *here*" />);
    await advance(10);
    standIn.convert = convertMarkdown;
    act(() => resetConversions());
    await advance(10);
    expect(waiting.container.querySelector("em")?.textContent).toBe("here");
  });
});

describe("links", () => {
  it("a click on a link goes to the host with the absolute address and the page stays", async () => {
    vi.mocked(invoke).mockResolvedValue(null);
    const container = await view("[docs](https://example.com/a) and [local](/help)");
    const [web, local] = container.querySelectorAll("a");
    expect(fireEvent.click(web)).toBe(false);
    fireEvent.click(local.appendChild(document.createElement("span")));
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["open_external", { url: "https://example.com/a" }],
      ["open_external", { url: new URL("/help", location.href).href }],
    ]);
  });

  it("a link inside an inline graphic is resolved too, by either attribute", async () => {
    vi.mocked(invoke).mockResolvedValue(null);
    const container = await view('<svg><a href="https://example.com/svg"><text>x</text></a><a xlink:href="/old"><text>y</text></a></svg>');
    const [first, second] = container.querySelectorAll("a");
    expect(fireEvent.click(first.querySelector("text")!)).toBe(false);
    expect(fireEvent.click(second)).toBe(false);
    expect(vi.mocked(invoke).mock.calls).toEqual([
      ["open_external", { url: "https://example.com/svg" }],
      ["open_external", { url: new URL("/old", location.href).href }],
    ]);
  });

  it("a link the host refuses shows the host's text in the banner", async () => {
    vi.mocked(invoke).mockRejectedValue(new Error("Only HTTP and HTTPS links can be opened."));
    const container = await view("[mail](mailto:me@example.com)");
    fireEvent.click(container.querySelector("a")!);
    await waitFor(() => expect(appStore.get().error).toBe("Only HTTP and HTTPS links can be opened."));
  });

  it("a click beside the links calls nothing", async () => {
    const container = await view("plain **text**");
    fireEvent.click(container.querySelector("strong")!);
    expect(invoke).not.toHaveBeenCalled();
  });
});
