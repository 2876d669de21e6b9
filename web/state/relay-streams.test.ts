// @vitest-environment node
import { ndJsonStream, type AnyMessage } from "@agentclientprotocol/sdk";
import { describe, expect, it } from "vitest";
import { BATCH_CLOSE_TEXT, IncomingMessages, OutgoingMessages } from "./relay-streams";

const LIMIT = 64;

interface Outcome {
  messages: unknown[];
  answers: unknown[];
  closed?: string;
}

async function readAll(readable: ReadableStream<AnyMessage>, outcome: Outcome): Promise<Outcome> {
  const reader = readable.getReader();
  try {
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      outcome.messages.push(value);
    }
  } catch (failure) {
    outcome.closed = (failure as Error).message;
  }
  // Answers to bad lines are written on their own; let them land.
  await new Promise((resolve) => setTimeout(resolve, 0));
  return outcome;
}

/** The library's own road: each relayed line as its bytes and a line feed. */
function throughBytes(lines: string[]): Promise<Outcome> {
  const encoder = new TextEncoder();
  const outcome: Outcome = { messages: [], answers: [] };
  const input = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const line of lines) controller.enqueue(encoder.encode(`${line}\n`));
      controller.close();
    },
  });
  const decoder = new TextDecoder();
  const output = new WritableStream<Uint8Array>({
    write(chunk) {
      for (const line of decoder.decode(chunk).split("\n").filter(Boolean)) outcome.answers.push(JSON.parse(line));
    },
  });
  return readAll(ndJsonStream(output, input, { maxMessageBytes: LIMIT }).readable, outcome);
}

function throughMessages(lines: string[], limit = LIMIT): Promise<Outcome> {
  const outcome: Outcome = { messages: [], answers: [] };
  const outgoing = new OutgoingMessages(async (line) => {
    outcome.answers.push(JSON.parse(line));
  });
  const incoming = new IncomingMessages(outgoing, limit);
  for (const line of lines) incoming.push(line);
  incoming.end();
  return readAll(incoming.stream, outcome);
}

const note = JSON.stringify({ jsonrpc: "2.0", method: "n" });
/** A message of exactly `bytes` UTF-8 bytes, padded with `fill`. */
const sized = (bytes: number, fill = "a") => {
  const base = '{"jsonrpc":"2.0","method":"n","p":""}';
  return base.replace('""', `"${fill.repeat((bytes - base.length) / new TextEncoder().encode(fill).length)}"`);
};

describe("incoming messages", () => {
  it.each<[string, string[]]>([
    ["a message", [note]],
    ["blank lines", ["", "   ", "\t", note]],
    ["white space and a carriage return around a message", [`  ${note}\t`, `${note}\r`]],
    ["a byte-order mark before a message", [`\uFEFF${note}`]],
    ["non-ASCII text and escapes", [JSON.stringify({ jsonrpc: "2.0", method: "n", params: { text: "αβ — \u{1F600}", e: "\\u00e9" } })]],
    ["a line that is not JSON", ["{not json", "}", note]],
    ["JSON that is not an object", ["5", '"text"', "null", "true", note]],
    ["a line of exactly the size limit", [sized(LIMIT), sized(LIMIT - 1, "é")]],
    ["a limit-sized line with a carriage return", [`${sized(LIMIT)}\r`]],
    ["a line over the size limit, and what follows it", [note, sized(LIMIT + 1), note]],
    ["a line of two-byte characters over the limit", [sized(LIMIT + 1, "é")]],
    ["lines of four-byte characters under and over the limit", [sized(LIMIT - 3, "\u{1F600}"), sized(LIMIT + 1, "\u{1F600}")]],
  ])("%s: as the library's byte stream does", async (_, lines) => {
    const expected = await throughBytes(lines);
    expect(await throughMessages(lines)).toEqual(expected);
  });

  it("closes at a batch after the messages before it, without answering it", async () => {
    const outcome = await throughMessages([note, " [] ", note]);
    expect(outcome).toEqual({ messages: [JSON.parse(note)], answers: [], closed: BATCH_CLOSE_TEXT });
  });

  it("fails the connection when an answer to a bad line cannot be written", async () => {
    const outgoing = new OutgoingMessages(() => Promise.reject("This engine connection has closed."));
    const incoming = new IncomingMessages(outgoing, LIMIT);
    incoming.push("{not json");
    const outcome = await readAll(incoming.stream, { messages: [], answers: [] });
    expect(outcome.closed).toBe("This engine connection has closed.");
    await expect(outgoing.stream.getWriter().write(JSON.parse(note))).rejects.toThrow("This engine connection has closed.");
  });
});

describe("joining text chunks", () => {
  const chunk = (text: string, sessionUpdate = "agent_message_chunk", sessionId = "s1", extra: object = {}) =>
    JSON.stringify({
      jsonrpc: "2.0",
      method: "session/update",
      params: { sessionId, update: { sessionUpdate, content: { type: "text", text, ...extra } } },
    });
  const texts = (messages: unknown[]) =>
    messages.map((message) => {
      const { params } = message as { params?: { update?: { content?: { text?: string } } } };
      return params?.update?.content?.text ?? "other";
    });

  it.each<[string, string[], unknown[]]>([
    ["joins unread chunks of one kind and conversation", [chunk("Hel"), chunk("lo"), chunk(" there")], ["Hello there"]],
    [
      "joins thoughts and user chunks alike",
      [chunk("a", "agent_thought_chunk"), chunk("b", "agent_thought_chunk"), chunk("c", "user_message_chunk"), chunk("d", "user_message_chunk")],
      ["ab", "cd"],
    ],
    ["keeps chunks of another kind apart", [chunk("a"), chunk("b", "agent_thought_chunk"), chunk("c")], ["a", "b", "c"]],
    ["keeps chunks of another conversation apart", [chunk("a"), chunk("b", "agent_message_chunk", "s2")], ["a", "b"]],
    ["joins nothing across another message", [chunk("a"), note, chunk("b")], ["a", "other", "b"]],
    [
      "keeps a chunk with anything more than its text apart",
      [chunk("a"), chunk("b", "agent_message_chunk", "s1", { annotations: null }), chunk("c")],
      ["a", "b", "c"],
    ],
    [
      "keeps chunks of other content, with other fields or with an id apart",
      [
        chunk("a"),
        JSON.stringify({
          jsonrpc: "2.0",
          method: "session/update",
          params: { sessionId: "s1", update: { sessionUpdate: "agent_message_chunk", content: { type: "image", text: "b" } } },
        }),
        JSON.stringify({
          jsonrpc: "2.0",
          method: "session/update",
          params: { sessionId: "s1", update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "c" }, _meta: {} } },
        }),
        JSON.stringify({
          jsonrpc: "2.0",
          id: 4,
          method: "session/update",
          params: { sessionId: "s1", update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "d" } } },
        }),
      ],
      ["a", "b", "c", "d"],
    ],
    [
      "keeps chunks of another protocol version, with more parameters or with a text or conversation that is no string apart",
      [
        chunk("a"),
        JSON.stringify({
          jsonrpc: "1.0",
          method: "session/update",
          params: { sessionId: "s1", update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "b" } } },
        }),
        JSON.stringify({
          jsonrpc: "2.0",
          method: "session/update",
          params: { sessionId: "s1", turn: 1, update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "c" } } },
        }),
        JSON.stringify({
          jsonrpc: "2.0",
          method: "session/update",
          params: { sessionId: "s1", update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: ["d"] } } },
        }),
        JSON.stringify({
          jsonrpc: "2.0",
          method: "session/update",
          params: { sessionId: 1, update: { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "e" } } },
        }),
        chunk("f"),
      ],
      ["a", "b", "c", ["d"], "e", "f"],
    ],
  ])("%s", async (_, lines, expected) => {
    const { messages } = await throughMessages(lines, 1024);
    expect(texts(messages)).toEqual(expected);
  });

  it("leaves a chunk that the library has already taken as it was", async () => {
    const incoming = new IncomingMessages(new OutgoingMessages(async () => {}));
    const reader = incoming.stream.getReader();
    const first = reader.read();
    incoming.push(chunk("a"));
    const taken = (await first).value;
    incoming.push(chunk("b"));
    incoming.push(chunk("c"));
    expect(texts([taken, (await reader.read()).value])).toEqual(["a", "bc"]);
  });
});

describe("outgoing messages", () => {
  it("sends one message at a time, in order, as compact JSON lines", async () => {
    const sent: string[] = [];
    let finish: (() => void) | undefined;
    const outgoing = new OutgoingMessages(
      (line) =>
        new Promise<void>((resolve) => {
          sent.push(line);
          finish = resolve;
        }),
    );
    const writer = outgoing.stream.getWriter();
    const first = writer.write({ jsonrpc: "2.0", id: 0, method: "a", params: { text: "x\ny", skipped: undefined } });
    const second = writer.write({ jsonrpc: "2.0", method: "b" });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent).toEqual(['{"jsonrpc":"2.0","id":0,"method":"a","params":{"text":"x\\ny"}}']);
    finish?.();
    await first;
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(sent).toHaveLength(2);
    finish?.();
    await second;
  });
});
