// The Markdown converters we could use, compared on the hostile corpus and on ordinary replies
// of the same sizes, each with GitHub-style tables, task lists, strikethrough and autolinks.
// One line per figure: `markdown_<library> <case>: <ms> ms`, and for each library the worst
// ratio of a hostile case to an ordinary reply of its size (`markdown_<library> worst ratio: x`).
// Run with node from web/ (scripts/bench does).
import { performance } from "node:perf_hooks";
import { Marked } from "marked";
import MarkdownIt from "markdown-it";
import taskLists from "markdown-it-task-lists";
import { micromark } from "micromark";
import { gfm, gfmHtml } from "micromark-extension-gfm";
import { init as initMd4w, mdToHtml } from "md4w";
import { HOSTILE_MARKDOWN } from "../../tests/window/hostile-markdown.mjs";

// Stops a case that would take longer than this after its first run.
const SLOW_MS = 5_000;

async function candidates() {
  await initMd4w("small");
  const marked = new Marked();
  const markdownIt = new MarkdownIt({ html: true, linkify: true }).use(taskLists);
  return [
    ["marked", (text) => marked.parse(text, { async: false })],
    ["markdown_it", (text) => markdownIt.render(text)],
    ["micromark", (text) => micromark(text, { allowDangerousHtml: true, extensions: [gfm()], htmlExtensions: [gfmHtml()] })],
    ["md4c_wasm", (text) => mdToHtml(text, { parseFlags: ["DEFAULT", "TABLES", "STRIKETHROUGH", "TASKLISTS", "PERMISSIVE_AUTO_LINKS"] })],
  ];
}

/** An ordinary reply of about `length` characters: prose, a list, a code block and a small table. */
export function ordinaryReply(length) {
  const block =
    "## Subnet weights\n\nThe validator sets **weights** on the subnet every tempo; see [the docs](https://example.com/docs) for `set_weights`.\n\n" +
    "- stake is read from the *metagraph*\n- [x] registered\n- [ ] serving\n\n```python\nstake = metagraph.S[uid]\n```\n\n" +
    "| uid | stake | trust |\n|---|---:|---|\n| 1 | 10.5 | 0.9 |\n| 2 | 3.25 | ~~0.1~~ |\n\n";
  return block.repeat(Math.max(1, Math.ceil(length / block.length))).slice(0, length);
}

/** The median of a few runs of `convert` on `text`, in ms; one run when that alone is slow. */
export function timeOf(convert, text, runs = 5) {
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    convert(text);
    times.push(performance.now() - start);
    if (times[0] > SLOW_MS) break;
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

const slug = (name) => name.replace(/[^a-z0-9]+/gi, "_").replace(/^_|_$/g, "").toLowerCase();

for (const [library, convert] of await candidates()) {
  let worst = 0;
  for (const [name, hostile] of HOSTILE_MARKDOWN) {
    const text = `\n${hostile}`;
    let ms;
    let ordinary;
    try {
      ms = timeOf(convert, text);
      ordinary = timeOf(convert, ordinaryReply(text.length));
    } catch (failure) {
      console.log(`markdown_${library} ${slug(name)}: failed (${failure instanceof Error ? failure.message.slice(0, 60) : failure})`);
      continue;
    }
    worst = Math.max(worst, ms / ordinary);
    console.log(`markdown_${library} ${slug(name)}: ${ms.toFixed(2)} ms`);
  }
  console.log(`markdown_${library} ordinary_100KB: ${timeOf(convert, ordinaryReply(100_000)).toFixed(2)} ms`);
  console.log(`markdown_${library} worst ratio: ${worst.toFixed(1)}`);
}
