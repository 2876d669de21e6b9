import { describe, expect, it } from "vitest";
import { convertMarkdown, convertMarkdownPieces } from "./markdown-convert";
import { fillBySlices, SLICE_CHARACTERS, SLICE_ELEMENTS } from "./progressive-fill";

/** Frames run by hand: each `step()` runs the one waiting. */
function frames() {
  let waiting: (() => void) | null = null;
  return {
    nextFrame: (step: () => void) => {
      waiting = step;
      return () => (waiting = null);
    },
    step(): boolean {
      const run = waiting;
      waiting = null;
      run?.();
      return run !== null;
    },
  };
}

const whole = (html: string) => {
  const element = document.createElement("div");
  element.innerHTML = html;
  return element.innerHTML;
};

describe("filling a view by slices", () => {
  const paragraphs = "<p>A paragraph of an ordinary reply.</p>\n".repeat(2_000);
  const rows = `<table><thead><tr><th>n</th></tr></thead><tbody>${Array.from({ length: 3_000 }, (_, i) => `<tr><td>${i}</td></tr>`).join("")}</tbody></table>`;
  const longText = `<p>${"word ".repeat(4 * SLICE_CHARACTERS)}</p><p>after</p>`;

  it.each([
    ["a short reply, at once", "<h1>Title</h1><p>Some <em>text</em></p><pre><code>x = 1</code></pre>", 0],
    ["thousands of paragraphs", paragraphs, Math.ceil(2_000 / SLICE_ELEMENTS) - 1],
    [
      "thousands of paragraphs in many pieces",
      Array.from({ length: 40 }, () => paragraphs.slice(0, paragraphs.length / 40)),
      Math.ceil(2_000 / SLICE_ELEMENTS) - 1,
    ],
    ["a table of thousands of rows, row by row", rows, Math.ceil((2 * 3_000) / SLICE_ELEMENTS) - 1],
    ["a paragraph longer than a slice, whole, and what follows a frame later", longText, 1],
  ])("%s", (_name, html, atLeastFrames) => {
    const container = document.createElement("div");
    const frame = frames();
    let done = 0;
    fillBySlices(container, typeof html === "string" ? [html] : html, () => done++, frame);
    // Done at once only when nothing waits for a frame.
    expect(done).toBe(atLeastFrames === 0 ? 1 : 0);
    let count = 0;
    let largest = container.getElementsByTagName("*").length;
    for (let before = largest; frame.step(); count++) {
      const now = container.getElementsByTagName("*").length;
      largest = Math.max(largest, now - before);
      before = now;
    }
    expect(count).toBeGreaterThanOrEqual(atLeastFrames);
    expect(largest).toBeLessThanOrEqual(SLICE_ELEMENTS + 1);
    expect(done).toBe(1);
    expect(container.innerHTML).toBe(whole(typeof html === "string" ? html : html.join("")));
  });

  it("never parts a paragraph: one of more elements than a slice goes in whole, in a frame of its own", () => {
    const container = document.createElement("div");
    const frame = frames();
    const emphasised = `<p>${"<em>x</em> ".repeat(3 * SLICE_ELEMENTS)}</p>`;
    fillBySlices(container, [`<p>before</p>${emphasised}<p>after</p>`], () => {}, frame);
    expect(container.innerHTML).toBe("<p>before</p>");
    frame.step();
    expect(container.innerHTML).toBe(whole(`<p>before</p>${emphasised}`));
    frame.step();
    expect(container.lastElementChild?.textContent).toBe("after");
  });

  it("keeps the nodes already shown that stay alike, copy buttons and all, and refills from the first change", () => {
    const container = document.createElement("div");
    fillBySlices(container, ["<p>one</p><pre><code>x</code></pre><p>two</p><p>three</p>"], () => {});
    const [first, code, second] = [...container.children];
    code.append(Object.assign(document.createElement("button"), { className: "copy-code" }));
    // The same nodes, now in pieces of their own.
    fillBySlices(container, ["<p>one</p>", "<pre><code>x</code></pre><p>two</p>", "<p>three, and more</p>"], () => {}, { added: ".copy-code" });
    expect([...container.children].slice(0, 3)).toEqual([first, code, second]);
    expect(container.children[3].textContent).toBe("three, and more");
    expect(container.children).toHaveLength(4);

    fillBySlices(container, ["<p>changed</p><p>two</p>"], () => {});
    expect(container.innerHTML).toBe("<p>changed</p><p>two</p>");
    expect(container.children[1]).not.toBe(second);
  });

  describe("a long table in pieces, its later ones continuing it", () => {
    const table = (rows: number, changed = -1) =>
      `| n | square |\n|---|---|\n${Array.from({ length: rows }, (_, i) => `| ${i} | ${i === changed ? "changed" : i * i} |\n`).join("")}`;
    /** Fills TEXT's pieces into CONTAINER to the end; answers the row elements shown then. */
    const fill = (container: HTMLElement, text: string) => {
      const frame = frames();
      let done = false;
      fillBySlices(container, convertMarkdownPieces(text), () => (done = true), frame);
      while (frame.step());
      expect(done).toBe(true);
      expect(container.innerHTML).toBe(whole(convertMarkdown(text)));
      return [...container.querySelectorAll("tbody tr")];
    };

    it.each([
      ["a paragraph after it grows", `${table(2_000)}\nafter`, `${table(2_000)}\nafter, and more`, 2_000],
      ["a row near its end changes", table(2_000), table(2_000, 1_900), 1_900],
      ["it loses rows", `${table(2_000)}\nafter`, `${table(1_200)}\nafter`, 1_200],
      ["its first rows change", table(2_000), table(2_000, 3), 0],
    ])("shows one table, and keeps the rows shown before when %s", (_name, before, after, rowsKept) => {
      expect(convertMarkdownPieces(before).length).toBeGreaterThan(10);
      const container = document.createElement("div");
      const shown = fill(container, before);
      expect(container.querySelectorAll("table")).toHaveLength(1);
      const rows = fill(container, after);
      expect(container.querySelectorAll("table")).toHaveLength(1);
      const kept = rows.findIndex((row, index) => row !== shown[index]);
      expect(kept < 0 ? rows.length : kept).toBe(rowsKept);
    });

    it("keeps two long tables apart", () => {
      const container = document.createElement("div");
      fill(container, `${table(1_000)}\n${table(1_000)}`);
      expect(container.querySelectorAll("table")).toHaveLength(2);
    });
  });

  it("stops when cancelled, and a new fill ends with its own nodes", () => {
    const container = document.createElement("div");
    const frame = frames();
    let done = 0;
    fillBySlices(container, [paragraphs], () => done++, frame).cancel();
    expect(frame.step()).toBe(false);
    fillBySlices(container, ["<p>the new reply</p>"], () => done++, frame);
    expect(done).toBe(1);
    expect(container.innerHTML).toBe("<p>the new reply</p>");
  });
});
