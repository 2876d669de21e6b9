// Output that a well-behaved engine never writes, for the client's relay and
// connection tests. Each kind is a scenario switch; all of them are written at the
// point named by FAKE_ENGINE_RAW_AT (or during a prompt that asks for them).

import { options } from "../options.js";
import { flood, writeStream } from "../output.js";

function floodLine(i) {
  const update = { sessionUpdate: "agent_message_chunk", content: { type: "text", text: `flood line ${i}` } };
  return JSON.stringify({ jsonrpc: "2.0", method: "session/update", params: { sessionId: "flood", update } }) + "\n";
}

const STDOUT_LINES = {
  "bad-utf8": () =>
    Buffer.concat([Buffer.from('{"jsonrpc":"2.0","method":"fake/bad","params":{"text":"'), Buffer.from([0xff, 0xfe]), Buffer.from('"}}\n')]),
  "batch-line": () =>
    Buffer.from(
      '[{"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"batch","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"batched"}}}}]\n',
    ),
  "not-json": () => Buffer.from("this line is not JSON\n"),
  "stdout-chatter": () => Buffer.from("Fake agent starting…\nRead https://docs.fake-agent.test/start to begin.\n"),
  "non-object": () => Buffer.from("42\n"),
  "stray-response": () => Buffer.from('{"jsonrpc":"2.0","id":987654,"result":{}}\n'),
  "blank-lines": () => Buffer.from("\n   \n\r\n"),
};

export const RAW_KINDS = [...Object.keys(STDOUT_LINES), "flood-stdout", "flood-stderr", "stderr-bad-utf8", "big-stderr"];

/** Writes the raw output of every kind in `kinds`, in the order of RAW_KINDS. */
export async function writeRaw(transport, kinds) {
  for (const kind of RAW_KINDS) {
    if (!kinds.has(kind)) continue;
    if (STDOUT_LINES[kind]) {
      await transport.raw(STDOUT_LINES[kind]());
    } else if (kind === "flood-stdout") {
      await transport.raw(() => flood(process.stdout, options.floodLines, floodLine));
    } else if (kind === "flood-stderr") {
      await flood(process.stderr, options.floodLines, (i) => `fake engine: flood line ${i}\n`);
    } else if (kind === "stderr-bad-utf8") {
      await writeStream(process.stderr, Buffer.concat([Buffer.from("fake engine: bad bytes "), Buffer.from([0xff, 0xfe]), Buffer.from("\n")]));
      await writeStream(process.stderr, "fake engine: this line follows the bad one\n");
    } else if (kind === "big-stderr") {
      for (let i = 1; i <= options.bigStderrLines; i++) {
        const head = `fake engine: big line ${i} `;
        await writeStream(process.stderr, head + "e".repeat(Math.max(0, options.bigStderrBytes - head.length)) + "\n");
      }
    }
  }
}
