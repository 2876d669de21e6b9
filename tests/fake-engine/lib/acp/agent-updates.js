// Every kind of update an agent may send about a turn, for the client's rendering of them:
// `every-update` sends one of each (plan, commands, mode and option changes, usage, message
// chunks with an image, links, a resource and audio, tool calls with every content kind, and
// a permission request with a file change); `hostile-updates` sends content that would hold
// up or break a careless client. `stop-refusal`, `stop-max-tokens` and `stop-max-turn-requests`
// end the turn with that stop reason.

import { randomBytes } from "node:crypto";
import { crc32, deflateSync } from "node:zlib";
import { EFFORTS } from "./settings.js";

export const STOP_SWITCHES = {
  "stop-refusal": "refusal",
  "stop-max-tokens": "max_tokens",
  "stop-max-turn-requests": "max_turn_requests",
};

// A 2 × 2 picture: red, green, blue and white pixels.
export const SMALL_PNG = pngOf(2, 2, Buffer.from([255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255])).toString("base64");

export const COMMANDS = [
  { name: "review", description: "Review the changes in the workspace", input: { hint: "what to look at" } },
  { name: "test", description: "Run the test suite" },
  { name: "explain", description: "Explain a piece of code", input: { hint: "file or symbol" } },
];

export const PLAN = [
  { content: "Read the configuration", priority: "high", status: "completed" },
  { content: "Change the `timeout` setting", priority: "medium", status: "in_progress" },
  { content: "Run the tests", priority: "low", status: "pending" },
];

const VERBOSITY = [
  { value: "short", name: "Short", description: "A line or two" },
  { value: "full", name: "Full", description: "Every detail" },
];

/** The options `every-update` gives: the effort, one of no known category in two groups, a switch. */
export function updateOptions(choices) {
  return [
    {
      id: "reasoning_effort",
      name: "Reasoning effort",
      type: "select",
      currentValue: choices.effort,
      options: EFFORTS.map((option) => ({ ...option })),
    },
    {
      id: "verbosity",
      name: "Verbosity",
      description: "How long the answers are",
      category: "_answers",
      type: "select",
      currentValue: choices.verbosity ?? "short",
      options: [
        { group: "brief", name: "Brief", options: [VERBOSITY[0]] },
        { group: "long", name: "Long", options: [VERBOSITY[1]] },
      ],
    },
    { id: "web_search", name: "Web search", description: "Lets the agent look things up", type: "boolean", currentValue: choices.webSearch ?? false },
  ];
}

/** `session/set_config_option` for the two options only `every-update` gives; undefined for others. */
export function setUpdateOption(choices, configId, value) {
  if (configId === "verbosity" && VERBOSITY.some((option) => option.value === value)) choices.verbosity = value;
  else if (configId === "web_search" && typeof value === "boolean") choices.webSearch = value;
  else return undefined;
  return { configOptions: updateOptions(choices) };
}

function chunkOf(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/** An RGBA picture of WIDTH × HEIGHT from its pixel bytes, as a PNG file. */
export function pngOf(width, height, pixels) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; y += 1) pixels.copy(rows, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  const data = deflateSync(rows, { level: 0 });
  return Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunkOf("IHDR", header),
    chunkOf("IDAT", data),
    chunkOf("IEND", Buffer.alloc(0)),
  ]);
}

const text = (body) => ({ type: "text", text: body });
const content = (block) => ({ type: "content", content: block });

/** One update of each kind, in one turn. */
export async function everyUpdate({ session, client, update, turn }) {
  const cwd = session.cwd ?? process.cwd();
  const send = async (body) => {
    turn.check();
    await update(body);
  };
  await send({ sessionUpdate: "plan", entries: PLAN });
  await send({ sessionUpdate: "available_commands_update", availableCommands: COMMANDS });
  session.choices.mode = "code";
  await send({ sessionUpdate: "current_mode_update", currentModeId: "code" });
  session.choices.effort = "high";
  session.configOptions = updateOptions(session.choices);
  await send({ sessionUpdate: "config_option_update", configOptions: session.configOptions });

  for (const block of [
    text("Here is the chart: "),
    { type: "image", mimeType: "image/png", data: SMALL_PNG },
    text(" and the docs: "),
    { type: "resource_link", name: "Guide", title: "The guide", uri: "https://example.com/guide" },
    text(" and a local file: "),
    { type: "resource_link", name: "passwd", uri: "file:///etc/passwd" },
    { type: "resource", resource: { uri: `file://${cwd}/notes.md`, mimeType: "text/markdown", text: "timeout = 30" } },
    { type: "audio", mimeType: "audio/wav", data: "UklGRg==" },
    text("That is all."),
  ]) {
    await send({ sessionUpdate: "agent_message_chunk", content: block });
    // Loaded again, the conversation shows the same.
    session.transcript.push(block.type === "text" ? { role: "assistant", text: block.text } : { role: "assistant", block });
  }

  await send({
    sessionUpdate: "tool_call",
    toolCallId: "run-tests",
    title: "Run `pytest -q`",
    kind: "execute",
    status: "completed",
    rawInput: { command: "pytest -q" },
    content: [{ type: "terminal", terminalId: "term-1" }],
  });
  await send({
    sessionUpdate: "tool_call",
    toolCallId: "edit-config",
    title: "Edit `config.py`",
    kind: "edit",
    status: "completed",
    locations: [{ path: `${cwd}/config.py`, line: 2 }],
    content: [
      {
        type: "diff",
        path: `${cwd}/config.py`,
        oldText: "name = 'app'\ntimeout = 10\nretries = 3\n",
        newText: "name = 'app'\ntimeout = 30\nretries = 3\nverbose = True\n",
      },
      { type: "diff", path: `${cwd}/notes.md`, oldText: null, newText: "# Notes\nRaised the timeout.\n" },
      content(text("Changed **one** line and added one.")),
      content({ type: "image", mimeType: "image/png", data: SMALL_PNG }),
      content({ type: "resource_link", name: "Changelog", uri: "https://example.com/changes" }),
      content({ type: "resource", resource: { uri: `file://${cwd}/config.py`, text: "timeout = 30" } }),
    ],
  });
  for (const kind of ["read", "delete", "move", "search", "think", "fetch", "switch_mode", "other"]) {
    await send({ sessionUpdate: "tool_call", toolCallId: `kind-${kind}`, title: `The ${kind} call`, kind, status: "completed" });
  }

  const answer = await turn.race(
    client.request("session/request_permission", {
      sessionId: session.id,
      toolCall: {
        toolCallId: "write-settings",
        title: "Write `settings.toml`",
        kind: "edit",
        status: "pending",
        locations: [{ path: `${cwd}/settings.toml` }],
        content: [
          content(text("Sets the **timeout** to 30 seconds.")),
          { type: "diff", path: `${cwd}/settings.toml`, oldText: "timeout = 10\n", newText: "timeout = 30\n" },
        ],
      },
      options: [
        { optionId: "allow-once", name: "Allow once", kind: "allow_once" },
        { optionId: "reject-once", name: "Reject", kind: "reject_once" },
      ],
    }),
  );
  await send({ sessionUpdate: "agent_message_chunk", content: text(` Permission: ${answer?.outcome?.optionId ?? "cancelled"}.`) });
  await send({ sessionUpdate: "usage_update", used: 53_000, size: 200_000, cost: { amount: 0.12, currency: "USD" } });
}

/** Content that must stay contained: huge changes, a huge picture, a scripted SVG, links that must not open. */
export async function hostileUpdates({ session, update, turn }) {
  const cwd = session.cwd ?? process.cwd();
  const send = async (body) => {
    turn.check();
    await update(body);
  };
  const lines = (count, word) => Array.from({ length: count }, (_, i) => `${word} ${i}`).join("\n") + "\n";
  // About 5 MB in lines of 100 characters, every one changed.
  const wide = (word) => Array.from({ length: 50_000 }, (_, i) => `${word} ${i} ${"x".repeat(90)}`).join("\n");
  await send({
    sessionUpdate: "tool_call",
    toolCallId: "huge-diff",
    title: "Rewrite `big.txt`",
    kind: "edit",
    status: "completed",
    content: [{ type: "diff", path: `${cwd}/big.txt`, oldText: wide("old"), newText: wide("new") }],
  });
  await send({
    sessionUpdate: "tool_call",
    toolCallId: "long-diff",
    title: "Rewrite `long.txt`",
    kind: "edit",
    status: "completed",
    content: [{ type: "diff", path: `${cwd}/long.txt`, oldText: lines(100_000, "before"), newText: lines(100_000, "after") }],
  });
  const svg =
    '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" onload="document.title=\'svg ran\'">' +
    '<script>document.title=\'svg ran\'</script><rect width="40" height="40" fill="orange"/></svg>';
  await send({
    sessionUpdate: "agent_message_chunk",
    content: { type: "image", mimeType: "image/svg+xml", data: Buffer.from(svg).toString("base64") },
  });
  await send({
    sessionUpdate: "agent_message_chunk",
    content: { type: "resource_link", name: "Run this", uri: "javascript:document.title='link ran'" },
  });
  await send({ sessionUpdate: "agent_message_chunk", content: { type: "resource_link", name: "Secrets", uri: "file:///etc/shadow" } });
  await send({ sessionUpdate: "agent_message_chunk", content: { type: "image", mimeType: 'image/png;base64,AAAA" onerror="x', data: SMALL_PNG } });
  await send({ sessionUpdate: "agent_message_chunk", content: { type: "image", mimeType: "image/png", data: bigPng() } });
}

let cachedBigPng;

/** A picture whose data is about 20 MB as base64. */
export function bigPng() {
  if (!cachedBigPng) {
    const width = 2000;
    const height = 1900;
    // Noise, which does not compress.
    const pixels = randomBytes(width * height * 4);
    cachedBigPng = pngOf(width, height, pixels).toString("base64");
  }
  return cachedBigPng;
}
