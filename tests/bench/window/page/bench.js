// Drives the window benchmarks through the page's own road to the host, as the front end
// calls it, and reports the figures to the bench program.
const sink = window.webkit.messageHandlers.benchSink;
const MESSAGE_BYTES = 16 * 1024 * 1024;

function invoke(cmd, args = {}) {
  return window.__corvaneShell.invoke(cmd, args);
}

function channel(onmessage) {
  return { __corvaneChannel: window.__corvaneShell.register(onmessage) };
}

async function best(rounds, run) {
  let fastest = Infinity;
  for (let round = 0; round < rounds; round++) {
    const start = performance.now();
    await run();
    fastest = Math.min(fastest, performance.now() - start);
  }
  return fastest;
}

async function bridgeWrite(setup, lines) {
  const { engineId } = await invoke("engine_start", { executable: setup.sink, cwd: setup.cwd, events: channel(() => {}) });
  // One ACP-sized message: a JSON text of exactly 16 MiB.
  const message = `"${"a".repeat(MESSAGE_BYTES - 2)}"`;
  const write = await best(5, () => invoke("engine_write", { engineId, message }));
  const post = await best(5, () => sink.postMessage(message));
  // What the page would spend on writing the call as JSON text, which its road skips.
  const stringify = await best(5, async () => JSON.stringify({ cmd: "engine_write", args: { engineId, message } }));
  await invoke("engine_stop", { engineId });
  lines.push(`bridge_write_16MiB: ${write.toFixed(1)} ms`);
  lines.push(`bridge_write_16MiB baseline: ${post.toFixed(1)} ms`);
  lines.push(`bridge_write_16MiB page stringify: ${stringify.toFixed(1)} ms`);
  lines.push(`bridge_write_16MiB ratio: ${(write / post).toFixed(2)}`);
}

async function relayFlood(setup, lines) {
  let events = 0;
  let exited = false;
  const events_channel = channel((event) => {
    events++;
    if (event.kind === "exit") exited = true;
  });
  await invoke("bench_memory_start");
  const { engineId } = await invoke("engine_start", { executable: setup.flood, cwd: setup.cwd, events: events_channel });
  const end = performance.now() + 4000;
  let longest = 0;
  let answers = 0;
  while (performance.now() < end) {
    const start = performance.now();
    await invoke("companion_info");
    longest = Math.max(longest, performance.now() - start);
    answers++;
  }
  const peak = await invoke("bench_memory_stop");
  await invoke("engine_stop", { engineId });
  const stop = performance.now();
  while (!exited && performance.now() - stop < 30000) await new Promise((resolve) => setTimeout(resolve, 20));
  lines.push(`relay_flood memory: ${peak.host.toFixed(1)} MiB`);
  lines.push(`relay_flood web process memory: ${peak.web.toFixed(1)} MiB`);
  lines.push(`relay_flood pause: ${longest.toFixed(1)} ms`);
  lines.push(`relay_flood events: ${events}`);
  lines.push(`relay_flood answers: ${answers}`);
}

async function main() {
  const lines = [];
  try {
    const setup = await invoke("bench_setup");
    await bridgeWrite(setup, lines);
    await relayFlood(setup, lines);
  } catch (error) {
    lines.push(`window bench failed: ${error && error.message ? error.message : error}`);
  }
  await invoke("bench_report", { lines });
}

main();
