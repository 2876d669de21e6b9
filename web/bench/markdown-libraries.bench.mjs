// The Markdown converters we could use, compared on the hostile replies and on ordinary replies
// of the same sizes, each with GitHub-style tables, strikethrough and bare links. One line per
// figure: `markdown_<library> <case>: <ms> ms`; for each library the worst ratio of a hostile
// case to an ordinary reply of its size (`markdown_<library> worst ratio: x`, goal at most 10);
// and how much longer CommonMark's pathological inputs take at twice the size
// (`markdown_<library> doubling ratio: x`: linear is about 2, goal at most 2.5).
// The app uses markdown-it, configured as here; `markdown_app` is the app's own conversion
// (web/chat/markdown-convert.ts: that markdown-it with its bounds on marker runs and link scans,
// cut into pieces), built for node by the bench. md4c runs as WebAssembly, which the page's
// policy would have to allow ('wasm-unsafe-eval'): measured only.
// Each case runs in a thread of its own, ended after TIME_LIMIT_MS. Run with node from web/.
import { performance } from "node:perf_hooks";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { isMainThread, parentPort, Worker, workerData } from "node:worker_threads";
import { HOSTILE_MARKDOWN } from "../../tests/window/hostile-markdown.mjs";
import { PATHOLOGICAL_INPUTS } from "../chat/testing/pathological-inputs.mjs";

const LIBRARIES = ["marked", "markdown_it", "micromark", "md4c_wasm", "app"];
const TIME_LIMIT_MS = 20_000;

/** The app's converter as one module for node, with markdown-it inside: its file. */
async function buildAppConverter() {
  const { build } = await import("vite");
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "markdown-app-"));
  await build({
    configFile: false,
    logLevel: "warn",
    ssr: { noExternal: true },
    build: {
      ssr: new URL("../chat/markdown-convert.ts", import.meta.url).pathname,
      // A folder of its own, made empty for it just now.
      outDir,
      emptyOutDir: true,
      rollupOptions: { output: { entryFileNames: "convert.mjs" } },
    },
  });
  return path.join(outDir, "convert.mjs");
}

async function converter(library, appModule) {
  if (library === "app") {
    const { convertMarkdown } = await import(appModule);
    return (text) => convertMarkdown(text);
  }
  if (library === "marked") {
    const { Marked } = await import("marked");
    const marked = new Marked();
    return (text) => marked.parse(text, { async: false });
  }
  if (library === "markdown_it") {
    const { default: MarkdownIt } = await import("markdown-it");
    const markdownIt = new MarkdownIt({ html: true, linkify: true });
    return (text) => markdownIt.render(text);
  }
  if (library === "micromark") {
    const { micromark } = await import("micromark");
    const { gfm, gfmHtml } = await import("micromark-extension-gfm");
    return (text) => micromark(text, { allowDangerousHtml: true, extensions: [gfm()], htmlExtensions: [gfmHtml()] });
  }
  const { init, mdToHtml } = await import("md4w");
  await init("small");
  return (text) => mdToHtml(text, { parseFlags: ["DEFAULT", "TABLES", "STRIKETHROUGH", "TASKLISTS", "PERMISSIVE_AUTO_LINKS"] });
}

/** An ordinary reply of about `length` characters: prose, a list, a code block and a small table. */
function ordinaryReply(length) {
  const block =
    "## Subnet weights\n\nThe validator sets **weights** on the subnet every tempo; see [the docs](https://example.com/docs) for `set_weights`.\n\n" +
    "- stake is read from the *metagraph*\n- [x] registered\n- [ ] serving\n\n```python\nstake = metagraph.S[uid]\n```\n\n" +
    "| uid | stake | trust |\n|---|---:|---|\n| 1 | 10.5 | 0.9 |\n| 2 | 3.25 | ~~0.1~~ |\n\n";
  return block.repeat(Math.max(1, Math.ceil(length / block.length))).slice(0, length);
}

/** The texts of a case: a hostile reply or a pathological input at a size. */
function textOf({ kind, index, size }) {
  if (kind === "hostile") return `\n${HOSTILE_MARKDOWN[index][1]}`;
  if (kind === "ordinary") return ordinaryReply(size);
  return PATHOLOGICAL_INPUTS[index].make(size);
}

/** The median of three runs, in ms (one when the first is slow). */
function timeOf(convert, text) {
  const times = [];
  for (let i = 0; i < 3; i++) {
    const start = performance.now();
    convert(text);
    times.push(performance.now() - start);
    if (times[0] > TIME_LIMIT_MS / 10) break;
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

if (!isMainThread) {
  const convert = await converter(workerData.library, workerData.appModule);
  convert(ordinaryReply(10_000));
  let answer;
  try {
    answer = { ms: timeOf(convert, textOf(workerData)) };
  } catch (failure) {
    answer = { failure: failure instanceof Error ? failure.message.split("\n")[0].slice(0, 60) : String(failure) };
  }
  parentPort.postMessage(answer);
} else {
  /** The case's time in a thread of its own: { ms }, { failure }, or { over } past the limit. */
  const measureAlone = (task) =>
    new Promise((resolve) => {
      const worker = new Worker(new URL(import.meta.url), { workerData: task });
      const timer = setTimeout(() => worker.terminate().then(() => resolve({ over: true })), TIME_LIMIT_MS);
      worker.once("message", (answer) => {
        clearTimeout(timer);
        worker.terminate().then(() => resolve(answer));
      });
      worker.once("error", (failure) => {
        clearTimeout(timer);
        resolve({ failure: String(failure).slice(0, 60) });
      });
    });
  const said = (result) =>
    "ms" in result ? `${result.ms.toFixed(2)} ms` : "over" in result ? `over ${TIME_LIMIT_MS} ms` : `failed (${result.failure})`;
  const slug = (name) =>
    name
      .replace(/[^a-z0-9]+/gi, "_")
      .replace(/^_|_$/g, "")
      .toLowerCase();

  const appModule = await buildAppConverter();
  const measure = (task) => measureAlone({ ...task, appModule });
  for (const library of LIBRARIES) {
    let worst = 0;
    for (const [index, [name, text]] of HOSTILE_MARKDOWN.entries()) {
      const hostile = await measure({ library, kind: "hostile", index });
      console.log(`markdown_${library} ${slug(name)}: ${said(hostile)}`);
      const ordinary = await measure({ library, kind: "ordinary", size: text.length + 1 });
      worst = Math.max(worst, "ms" in hostile && "ms" in ordinary ? hostile.ms / ordinary.ms : Infinity);
    }
    console.log(`markdown_${library} ordinary_100KB: ${said(await measure({ library, kind: "ordinary", size: 100_000 }))}`);
    console.log(`markdown_${library} worst ratio: ${worst.toFixed(1)}`);
    let doubling = 0;
    for (const index of PATHOLOGICAL_INPUTS.keys()) {
      const once = await measure({ library, kind: "pathological", index, size: 10_000 });
      const twice = await measure({ library, kind: "pathological", index, size: 20_000 });
      // Below the timer's grain a ratio says nothing.
      doubling = Math.max(doubling, "ms" in once && "ms" in twice ? twice.ms / Math.max(once.ms, 1) : Infinity);
    }
    console.log(`markdown_${library} doubling ratio: ${doubling.toFixed(2)}`);
  }
  fs.rmSync(path.dirname(appModule), { recursive: true, force: true });
}
