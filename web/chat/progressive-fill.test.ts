import { describe, expect, it } from "vitest";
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
