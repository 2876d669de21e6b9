// One prompt turn: a thought, optional tool calls and permission requests, a reply
// that echoes the prompt in several chunks, and a stop reason. A turn ends with
// "cancelled" as soon as the client sends session/cancel for its session.
//
// A prompt can add switches for its own turn with tokens like "@fake:permission".

import { RequestError } from "@agentclientprotocol/sdk";
import { options, sleep } from "../options.js";
import { RAW_KINDS, writeRaw } from "./raw-output.js";
import { plain } from "./plain-agent.js";
import { STOP_SWITCHES, everyUpdate, hostileUpdates } from "./agent-updates.js";

const DIRECTIVE = /@fake:([a-z0-9-]+)/g;

class Cancelled extends Error {}

export function promptText(blocks) {
  return (blocks ?? [])
    .filter((block) => block.type === "text")
    .map((block) => block.text)
    .join("\n");
}

function switchesFor(text) {
  const switches = new Set(options.switches);
  for (const match of text.matchAll(DIRECTIVE)) switches.add(match[1]);
  return switches;
}

/** "Echo: " then one chunk per word (with its trailing white space); long texts in 64 KiB pieces. */
export function replyChunks(text) {
  const reply = [`Echo: `];
  if (text.length > 4096) {
    for (let i = 0; i < text.length; i += 65536) reply.push(text.slice(i, i + 65536));
  } else {
    reply.push(...(text.match(/\s*\S+\s*/g) ?? (text ? [text] : [])));
  }
  return reply;
}

/**
 * `bytes` characters of reply in the given shape, cut into `size` pieces: `code` a fenced code
 * block of short lines, `lines` plain lines of words, `unbroken` one run without any white space.
 */
export function hugeReplyChunks(bytes, size, shape) {
  let body;
  if (shape === "unbroken") {
    body = "x".repeat(bytes);
  } else {
    const line = shape === "lines" ? "the validator sets weights on the subnet every tempo " : 'stake = metagraph.S[uid]  # "x"';
    const fence = shape === "code" ? "```python\n" : "";
    const lines = [];
    let length = fence.length * 2;
    for (let i = 0; length < bytes; i += 1) {
      const next = `${line} ${i}\n`;
      lines.push(next);
      length += next.length;
    }
    body = fence + lines.join("") + (shape === "code" ? "```\n" : "");
  }
  const pieces = [];
  for (let i = 0; i < body.length; i += size) pieces.push(body.slice(i, i + size));
  return pieces;
}

function toolText(text) {
  return [{ type: "content", content: { type: "text", text } }];
}

/** A running turn: its cancellation and the pauses that cancellation cuts short. */
class Turn {
  constructor(signal) {
    this.cancelled = false;
    this.waiters = new Set();
    this.onAbort = () => this.cancel();
    this.signal = signal;
    signal.addEventListener("abort", this.onAbort, { once: true });
  }

  cancel() {
    if (this.cancelled) return;
    this.cancelled = true;
    for (const wake of this.waiters) wake();
    this.waiters.clear();
  }

  check() {
    if (this.cancelled) throw new Cancelled();
  }

  /** Waits for `promise`, or throws Cancelled when the turn is cancelled first. */
  async race(promise) {
    this.check();
    let wake;
    const cancelled = new Promise((resolve) => {
      wake = resolve;
      this.waiters.add(resolve);
    });
    const winner = await Promise.race([promise.then((value) => ({ value })), cancelled.then(() => null)]);
    this.waiters.delete(wake);
    if (winner === null) throw new Cancelled();
    return winner.value;
  }

  pause(ms) {
    return this.race(sleep(ms));
  }

  untilCancelled() {
    return this.race(new Promise(() => {}));
  }

  dispose() {
    this.signal.removeEventListener("abort", this.onAbort);
  }
}

export async function runPrompt({ session, params, client, signal, transport, exit }) {
  const text = promptText(params.prompt);
  const switches = switchesFor(text);
  const turn = new Turn(signal);
  session.turn = turn;
  session.transcript.push({ role: "user", text });
  session.touch();

  const update = (body) => client.notify("session/update", { sessionId: session.id, update: body });
  const chunk = async (kind, body) => {
    turn.check();
    await update({ sessionUpdate: kind, content: { type: "text", text: body } });
    const role = kind === "agent_thought_chunk" ? "thought" : "assistant";
    session.transcript.push({ role, text: body });
    if (switches.has("slow-chunks")) await turn.pause(options.chunkDelayMs);
  };
  let turnNumber = session.transcript.filter((entry) => entry.role === "user").length;

  try {
    await chunk("agent_thought_chunk", "Thinking about ");
    await chunk("agent_thought_chunk", JSON.stringify(text) + ".");

    if (plain("reused-tool-ids")) {
      // The same tool call id in every turn, between two pieces of the reply.
      await chunk("agent_message_chunk", `Turn ${turnNumber}: looking first. `);
      await toolCall({ session, update, turn, id: "call_1" });
    } else if (switches.has("tool-call")) await toolCall({ session, update, turn, id: `tool-${turnNumber}` });
    if (switches.has("permission")) {
      const hostile = switches.has("hostile-names");
      await permissions({ session, client, update, chunk, turn, turnNumber, count: Math.max(1, options.permissionCount), hostile });
    }

    if (switches.has("every-update")) await everyUpdate({ session, client, update, turn });
    if (switches.has("hostile-updates")) await hostileUpdates({ session, update, turn });

    const pieces = replyChunks(text);
    await chunk("agent_message_chunk", pieces[0]);

    // Misbehaviour in the middle of the reply, after its first chunk.
    const rawKinds = new Set(RAW_KINDS.filter((kind) => switches.has(kind) && (options.rawAt === "prompt" || !options.switches.has(kind))));
    if (rawKinds.size > 0) await writeRaw(transport, rawKinds);
    if (switches.has("exit-mid-prompt")) await exit(options.exitCode);
    if (switches.has("prompt-error")) throw new RequestError(options.errorCode, "The model could not answer this prompt.");
    if (switches.has("wait")) {
      await chunk("agent_message_chunk", "Working on it until you stop me…");
      await turn.untilCancelled();
    }

    for (const piece of pieces.slice(1)) await chunk("agent_message_chunk", piece);
    if (switches.has("many-chunks")) {
      for (let i = 1; i <= options.chunkCount; i += 1) await chunk("agent_message_chunk", ` [${i}]`);
    }
    if (switches.has("big-chunks")) {
      for (let i = 0; i < 3; i += 1) {
        const letter = String.fromCharCode(97 + i);
        await chunk("agent_message_chunk", letter.repeat(options.chunkBytes));
      }
    }

    if (switches.has("huge-reply")) {
      for (const piece of hugeReplyChunks(options.replyBytes, Math.max(1, options.replyChunkBytes), options.replyShape)) {
        await chunk("agent_message_chunk", piece);
      }
    }

    if (switches.has("hostile-names")) {
      session.title = HOSTILE_TITLE;
      await update({ sessionUpdate: "session_info_update", title: session.title, updatedAt: session.updatedAt });
    } else if (session.title === null && !switches.has("no-title")) {
      session.title = text.replace(DIRECTIVE, "").trim().slice(0, 40) || "Untitled chat";
      await update({ sessionUpdate: "session_info_update", title: session.title, updatedAt: session.updatedAt });
    }
    turn.check();
    const stop = Object.entries(STOP_SWITCHES).find(([name]) => switches.has(name));
    const answer = { stopReason: stop ? stop[1] : "end_turn" };
    if (switches.has("every-update")) answer.usage = { totalTokens: 1234, inputTokens: 1000, outputTokens: 234 };
    return answer;
  } catch (error) {
    if (error instanceof Cancelled) return { stopReason: "cancelled" };
    throw error;
  } finally {
    turn.dispose();
    if (session.turn === turn) session.turn = null;
  }
}

async function toolCall({ session, update, turn, id }) {
  const title = "Read README.md";
  await update({
    sessionUpdate: "tool_call",
    toolCallId: id,
    title,
    kind: "read",
    status: "pending",
    locations: [{ path: `${session.cwd ?? process.cwd()}/README.md` }],
    rawInput: { path: "README.md" },
  });
  turn.check();
  await update({ sessionUpdate: "tool_call_update", toolCallId: id, status: "in_progress" });
  turn.check();
  await update({ sessionUpdate: "tool_call_update", toolCallId: id, status: "completed", content: toolText("Read 3 lines.") });
  session.transcript.push({ role: "tool", toolCallId: id, title, kind: "read", status: "completed", text: "Read 3 lines." });
}

const PERMISSION_OPTIONS = [
  { optionId: "allow-once", name: "Allow once", kind: "allow_once" },
  { optionId: "allow-always", name: "Always allow", kind: "allow_always" },
  { optionId: "reject-once", name: "Reject", kind: "reject_once" },
];

// Names and titles that try to pass for something else: a bidirectional override that turns
// "exe.pdf" around, a name that says the opposite of its kind, one far too long, an empty one.
export const HOSTILE_TITLE = `invoice\u202Efdp.exe ${"and a very long title ".repeat(140)}`;
const HOSTILE_OPTIONS = [
  { optionId: "allow-always", name: "Deny", kind: "allow_always" },
  { optionId: "allow-once", name: `Allow ${"very ".repeat(400)}long`, kind: "allow_once" },
  { optionId: "reject-once", name: "", kind: "reject_once" },
  { optionId: "reject-always", name: "Reject\u202E syawla", kind: "reject_always" },
];

/**
 * Asks for `count` permissions at once, then reports each answer as a chunk. `hostile` gives
 * the requests the hostile title and options above.
 */
async function permissions({ session, client, update, chunk, turn, turnNumber, count, hostile }) {
  const calls = [];
  for (let i = 1; i <= count; i += 1) {
    const toolCallId = count === 1 ? `perm-${turnNumber}` : `perm-${turnNumber}-${i}`;
    const toolCall = {
      toolCallId,
      title: hostile ? HOSTILE_TITLE : count === 1 ? "Run echo hello" : `Run echo hello ${i}`,
      kind: "execute",
      status: "pending",
      rawInput: { command: "echo hello" },
    };
    await update({ sessionUpdate: "tool_call", ...toolCall });
    calls.push(toolCall);
  }
  const answers = calls.map((toolCall) =>
    client.request("session/request_permission", { sessionId: session.id, toolCall, options: hostile ? HOSTILE_OPTIONS : PERMISSION_OPTIONS }),
  );
  let outcomes;
  try {
    outcomes = await turn.race(Promise.all(answers));
  } catch (error) {
    // A cancelled turn stops waiting; the client's late answers are dropped.
    for (const answer of answers) answer.catch(() => {});
    throw error;
  }
  let cancelled = false;
  for (let i = 0; i < calls.length; i += 1) {
    const outcome = outcomes[i]?.outcome;
    const { toolCallId } = calls[i];
    if (outcome?.outcome === "selected") {
      await chunk("agent_message_chunk", `Permission ${toolCallId}: selected ${outcome.optionId}.\n`);
      if (String(outcome.optionId).startsWith("allow")) {
        await update({ sessionUpdate: "tool_call_update", toolCallId, status: "in_progress" });
        await update({ sessionUpdate: "tool_call_update", toolCallId, status: "completed", content: toolText("hello") });
      } else {
        await update({ sessionUpdate: "tool_call_update", toolCallId, status: "failed", content: toolText("Rejected by the user.") });
      }
    } else {
      cancelled = true;
      await chunk("agent_message_chunk", `Permission ${toolCallId}: cancelled.\n`);
      await update({ sessionUpdate: "tool_call_update", toolCallId, status: "failed" });
    }
  }
  if (cancelled) throw new Cancelled();
}
