// What agents send, shown in the real window (the client's web view under a virtual display),
// one line per figure:
//   tool_diff_10000_lines: a tool call whose file change replaces every tenth of 10,000 lines,
//     from the click that opens its card to the first frame that shows the change, and the
//     longest main-thread task meanwhile;
//   tool_image_20MB longest_task: a reply chunk holding a picture whose data is 20 MB as
//     base64, from its arrival until the picture is decoded and drawn.
// The updates go straight into the session core (the page's "corvane-bench" hooks), so the
// figures are the front end's own costs, without the relay. The longest task comes from the
// shared probe (bench-tools.mjs).
import { launchBench } from "./bench-tools.mjs";
import { fakeEngineWorkspace, startDesktop } from "./harness.mjs";

const LIMIT_MS = 600_000;

function installTools() {
  Object.assign(window.__benchTools, {
    sessionId: () => window.__corvaneBench.appStore.get().sessionId,
    /** A 2,000 × 2,500 picture of noise as PNG data (about 20 MB as base64). */
    noisePng() {
      const canvas = document.createElement("canvas");
      canvas.width = 2000;
      canvas.height = 2500;
      const context = canvas.getContext("2d");
      const image = context.createImageData(canvas.width, canvas.height);
      const words = new Uint32Array(image.data.buffer);
      let seed = 7;
      for (let i = 0; i < words.length; i++) {
        seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
        words[i] = seed | 0xff000000;
      }
      context.putImageData(image, 0, 0);
      return canvas.toDataURL("image/png").slice("data:image/png;base64,".length);
    },
  });
}

async function diffFigure(app) {
  return app.value(async () => {
    const tools = window.__benchTools;
    const { applySessionUpdate } = window.__corvaneBench;
    const lines = Array.from({ length: 10_000 }, (_, i) => `value_${i} = compute(${i}, "subnet")`);
    const changed = lines.map((line, i) => (i % 10 === 0 ? `${line}  # tuned` : line));
    applySessionUpdate(tools.sessionId(), {
      sessionUpdate: "tool_call",
      toolCallId: "bench-diff",
      title: "Edit `values.py`",
      kind: "edit",
      status: "completed",
      content: [{ type: "diff", path: "values.py", oldText: lines.join("\n"), newText: changed.join("\n") }],
    });
    const card = await (async () => {
      for (;;) {
        await tools.frame();
        const found = [...document.querySelectorAll(".tool-call")].find(
          (details) => details.querySelector(".activity-title").textContent === "Edit values.py",
        );
        if (found) return found;
      }
    })();
    card.scrollIntoView();
    await tools.frame();
    const probe = tools.probe();
    const start = performance.now();
    card.querySelector("summary").click();
    const end = await tools.untilFrame(() => card.querySelector(".diff-lines tr") !== null);
    await tools.frame();
    return { shown: end - start, longest: probe.stop(), rows: card.querySelectorAll(".diff-lines tr").length };
  });
}

async function imageFigure(app) {
  return app.value(async () => {
    const tools = window.__benchTools;
    const { applySessionUpdate } = window.__corvaneBench;
    const data = tools.noisePng();
    await tools.frame();
    const probe = tools.probe();
    const start = performance.now();
    applySessionUpdate(tools.sessionId(), { sessionUpdate: "agent_message_chunk", content: { type: "image", mimeType: "image/png", data } });
    const image = await (async () => {
      for (;;) {
        await tools.frame();
        const found = [...document.querySelectorAll(".content-image img")].at(-1);
        if (found) {
          found.scrollIntoView();
          return found;
        }
      }
    })();
    await image.decode().catch(() => {});
    const end = await tools.untilFrame(() => image.complete && image.naturalWidth > 0);
    await tools.frame();
    return { shown: end - start, longest: probe.stop(), characters: data.length, width: image.naturalWidth };
  });
}

async function main() {
  const desktop = await startDesktop({ screen: "1280x900x24" });
  let app;
  try {
    const { profile } = fakeEngineWorkspace(desktop);
    app = await launchBench(desktop, { profile, tools: installTools, limitMs: LIMIT_MS });
    await app.value(() => [...document.querySelectorAll("nav button")].find((button) => button.textContent.trim() === "Chat").click());
    await app.waitFor(() => window.__corvaneBench.appStore.get().sessionId !== null, { what: "conversation open" });
    const ms = (value) => `${value.toFixed(1)} ms`;
    const diff = await diffFigure(app);
    console.log(`tool_diff_10000_lines: ${ms(diff.shown)} (${diff.rows} rows shown)`);
    console.log(`tool_diff_10000_lines longest_task: ${ms(diff.longest)}`);
    const image = await imageFigure(app);
    console.log(`tool_image_20MB: ${ms(image.shown)} (${(image.characters / 1e6).toFixed(1)} MB of data, ${image.width} px wide)`);
    console.log(`tool_image_20MB longest_task: ${ms(image.longest)}`);
  } finally {
    if (app) await app.quit().catch(() => {});
    await desktop.stop();
  }
}

main().then(
  () => process.exit(0),
  (error) => {
    console.error(error);
    process.exit(1);
  },
);
