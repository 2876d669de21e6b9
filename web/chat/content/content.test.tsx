import "../testing/dom-compat";
import type { ContentBlock, ToolCallContent } from "@agentclientprotocol/sdk";
import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { invoke } from "../../state";
import { resetStandIn, settleConversions } from "../testing/conversion-worker";
import { resetStores } from "../testing/stores";
import { ContentBlockView } from "./ContentBlockView";
import { compareTexts, diffShape } from "./diff-rows";
import { DiffView, DIFF_ROWS_SHOWN } from "./DiffView";
import { InlineTitle } from "./InlineTitle";
import { TERMINAL_TEXT, ToolCallBody } from "./ToolCallBody";
import { workspacePath } from "./workspace-paths";

vi.mock("../../state", async (real) => ({ ...(await real<typeof import("../../state")>()), invoke: vi.fn() }));

beforeEach(() => {
  resetStandIn();
  vi.mocked(invoke).mockReset();
});
afterEach(() => resetStores());

const PNG = "iVBORw0KGgo=";
const ROOT = "/home/me/project";

describe("a content block reads as a person reads it", () => {
  it.each<[string, ContentBlock, string]>([
    ["text as Markdown", { type: "text", text: "Changed **two** lines." }, "Changed two lines."],
    ["audio as a line", { type: "audio", mimeType: "audio/wav", data: "UklGRg==" }, "Audio (audio/wav) is not played here."],
    [
      "a web link by its title and address",
      { type: "resource_link", name: "guide", title: "The guide", uri: "https://example.com/g" },
      "The guide https://example.com/g",
    ],
    ["another link shown, not opened", { type: "resource_link", name: "Run", uri: "javascript:alert(1)" }, "Run javascript:alert(1)"],
    ["a text resource under its address", { type: "resource", resource: { uri: "file:///p/a.py", text: "x = 1" } }, "file:///p/a.pyx = 1"],
    [
      "a binary resource by its size",
      { type: "resource", resource: { uri: "file:///p/a.bin", blob: "AAAA", mimeType: "application/zip" } },
      "file:///p/a.binBinary content (4 characters, application/zip) is not shown.",
    ],
    [
      "an image of no picture type as a line",
      { type: "image", mimeType: 'image/png" onerror="x', data: PNG },
      'Image not shown: its type “image/png" onerror="x” is not a picture format.',
    ],
  ])("%s", async (_, block, expected) => {
    const { container } = render(<ContentBlockView block={block} />);
    await settleConversions();
    expect(container.textContent?.trim()).toBe(expected);
  });

  it("an image comes from its own data only; SVG too, as a picture that runs nothing", () => {
    const { container } = render(
      <>
        <ContentBlockView block={{ type: "image", mimeType: "image/png", data: PNG }} />
        <ContentBlockView block={{ type: "image", mimeType: "image/svg+xml", data: PNG, uri: "chart.svg" }} />
      </>,
    );
    expect([...container.querySelectorAll("img")].map((img) => [img.getAttribute("src"), img.alt])).toEqual([
      [`data:image/png;base64,${PNG}`, "Image from the agent"],
      [`data:image/svg+xml;base64,${PNG}`, "chart.svg"],
    ]);
  });

  it("only a web link is a link, and it opens through the host; the others are not links at all", () => {
    vi.mocked(invoke).mockResolvedValue(null);
    const { container } = render(
      <>
        {["https://example.com/a", "javascript:alert(1)", "file:///etc/passwd", "data:text/html,x"].map((uri) => (
          <ContentBlockView key={uri} block={{ type: "resource_link", name: uri, uri }} />
        ))}
      </>,
    );
    const links = [...container.querySelectorAll("a")];
    expect(links.map((link) => link.getAttribute("href"))).toEqual(["https://example.com/a"]);
    fireEvent.click(links[0]);
    expect(vi.mocked(invoke).mock.calls).toEqual([["open_external", { url: "https://example.com/a" }]]);
  });
});

describe("a tool call body", () => {
  const content: ToolCallContent[] = [
    { type: "content", content: { type: "text", text: "Done." } },
    { type: "terminal", terminalId: "t1" },
    { type: "diff", path: `${ROOT}/a.txt`, oldText: "a\n", newText: "b\n" },
  ];

  it("shows the command run, the content in the agent's order, and the locations in the workspace", async () => {
    const { container } = render(
      <ToolCallBody
        parts={{
          kind: "execute",
          rawInput: { command: ["pytest", "-q"] },
          content,
          locations: [{ path: `${ROOT}/src/a.py`, line: 12 }, { path: "/etc/hosts" }],
        }}
        raw="[]"
        root={ROOT}
      />,
    );
    await settleConversions();
    expect([...container.querySelector(".tool-body")!.children].map((child) => child.textContent?.trim())).toEqual([
      "pytest -q",
      "Done.",
      TERMINAL_TEXT,
      "a.txt+1 −11-a1+b",
      "src/a.py:12/etc/hosts",
      "Raw",
    ]);
  });

  it("a permission's details put the file changes first", () => {
    const { container } = render(<ToolCallBody parts={{ content }} raw="" root={ROOT} diffsFirst />);
    expect(container.querySelector(".tool-content")?.querySelector(".diff")).not.toBeNull();
  });
});

describe("the diff view", () => {
  const kinds = async (oldText: string | null, newText: string) =>
    diffShape(await compareTexts(oldText, newText), 1000).rows.map((row) => [row.kind, row.oldLine, row.newLine, row.text]);

  it.each<[string, string | null, string, unknown[]]>([
    [
      "a changed line between kept ones",
      "a\nb\nc\n",
      "a\nB\nc\n",
      [
        ["same", 1, 1, "a"],
        ["remove", 2, undefined, "b"],
        ["add", undefined, 2, "B"],
        ["same", 3, 3, "c"],
      ],
    ],
    [
      "a new file, every line added",
      null,
      "x\ny\n",
      [
        ["add", undefined, 1, "x"],
        ["add", undefined, 2, "y"],
      ],
    ],
    ["a file emptied, every line removed", "x\n", "", [["remove", 1, undefined, "x"]]],
    [
      "two changes far apart, a gap between them",
      "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n",
      "one\n2\n3\n4\n5\n6\n7\n8\n9\nten\n",
      [
        ["remove", 1, undefined, "1"],
        ["add", undefined, 1, "one"],
        ["same", 2, 2, "2"],
        ["same", 3, 3, "3"],
        ["same", 4, 4, "4"],
        ["gap", undefined, undefined, "⋯"],
        ["same", 7, 7, "7"],
        ["same", 8, 8, "8"],
        ["same", 9, 9, "9"],
        ["remove", 10, undefined, "10"],
        ["add", undefined, 10, "ten"],
      ],
    ],
  ])("%s", async (_, oldText, newText, expected) => {
    expect(await kinds(oldText, newText)).toEqual(expected);
  });

  it("a long change shows its first rows and all of them on request, laying out only those near the view", async () => {
    const lines = (count: number) => Array.from({ length: count }, (_, i) => `line ${i}`).join("\n");
    const { container, getByRole, findByRole } = render(<DiffView path="long.txt" oldText={null} newText={lines(1000)} />);
    await findByRole("button", { name: "Show all 1,000 lines" });
    const table = () => container.querySelector(".diff-lines")!;
    const laidOut = () => [...container.querySelectorAll("tr[data-index]")].map((row) => row.querySelector(".diff-text")?.textContent);
    expect(table().getAttribute("aria-rowcount")).toBe(String(DIFF_ROWS_SHOWN));
    expect(container.querySelector(".diff-header")?.textContent).toBe("long.txtNew file+1000 −0");
    expect(laidOut()[0]).toBe("line 0");
    expect(laidOut().length).toBeLessThan(DIFF_ROWS_SHOWN);
    fireEvent.click(getByRole("button", { name: "Show all 1,000 lines" }));
    expect(table().getAttribute("aria-rowcount")).toBe("1000");
    // Scrolled to the end, the last rows are laid out and the first ones give way to a spacer.
    const scroller = container.querySelector<HTMLElement>(".diff-scroll")!;
    Object.defineProperty(scroller, "scrollHeight", { configurable: true, value: 1000 * 11 * 1.6 });
    Object.defineProperty(scroller, "clientHeight", { configurable: true, value: 560 });
    // This DOM lays nothing out: the rows' body moves up as the box scrolls.
    const body = container.querySelector("tbody")!;
    body.getBoundingClientRect = () => new DOMRect(0, -scroller.scrollTop, 0, 0);
    act(() => {
      scroller.scrollTop = 1000 * 11 * 1.6;
      scroller.dispatchEvent(new Event("scroll"));
    });
    expect([laidOut().at(-1), laidOut().includes("line 0"), container.querySelector("tr.window-gap") !== null]).toEqual(["line 999", false, true]);
  });

  it("a long change opens with the rows its view shows, and those beyond the view come a frame later", async () => {
    const frames: FrameRequestCallback[] = [];
    const frame = () => act(() => frames.splice(0).forEach((callback) => callback(performance.now())));
    const frameRequests = vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    onTestFinished(() => frameRequests.mockRestore());
    const lines = Array.from({ length: 1000 }, (_, i) => `line ${i}`).join("\n");
    const { container, findByRole } = render(<DiffView path="long.txt" oldText={null} newText={lines} />);
    await findByRole("button", { name: "Show all 1,000 lines" });
    // The effect that asks for the frames runs after the render that shows the rows: on a
    // loaded machine the wait above can end before it, and the first frame below found no
    // request yet.
    await act(async () => {});
    const laidOut = () => container.querySelectorAll("tr[data-index]").length;
    const first = laidOut();
    // The frame that draws the first rows, then the next.
    frame();
    expect([first > 0, laidOut()]).toEqual([true, first]);
    frame();
    expect(laidOut()).toBeGreaterThan(first);
    expect(laidOut()).toBeLessThan(DIFF_ROWS_SHOWN);
  });

  it("texts too different to compare show as removed and added whole, and say so", async () => {
    const lines = (count: number, word: string) => Array.from({ length: count }, (_, i) => `${word} ${i}`).join("\n");
    const shape = diffShape(await compareTexts(lines(30_000, "old"), lines(30_000, "new")), 10);
    expect([shape.whole, shape.removed, shape.added, shape.total, shape.rows.length]).toEqual([true, 30_000, 30_000, 60_000, 10]);
  });
});

describe("titles and paths", () => {
  it.each([
    ["Run `pytest -q`", "Run pytest -q", ["pytest -q"]],
    ["Edit ``a`b``", "Edit a`b", ["a`b"]],
    ["Unclosed `tick", "Unclosed `tick", []],
  ])("%s", (title, text, codes) => {
    const { container } = render(<InlineTitle title={title} />);
    expect([container.textContent, [...container.querySelectorAll("code")].map((code) => code.textContent)]).toEqual([text, codes]);
  });

  it.each([
    ["/home/me/project/src/a.ts", "/home/me/project/", "src/a.ts"],
    ["/home/me/project", "/home/me/project", "."],
    ["/home/me/projectile/a.ts", "/home/me/project", "/home/me/projectile/a.ts"],
    ["C:\\work\\app\\a.ts", "C:\\work\\app", "a.ts"],
    ["relative/a.ts", null, "relative/a.ts"],
  ])("%s in %s is %s", (path, root, expected) => {
    expect(workspacePath(path, root)).toBe(expected);
  });
});
