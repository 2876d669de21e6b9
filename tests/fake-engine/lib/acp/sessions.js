// The engine's conversations: the ones created in this process, a fixed set of
// earlier ones ("past-1" … "past-N"), and whatever id the client asks to load
// (an engine restarted by the client must still open the conversation it had).

import { RequestError } from "@agentclientprotocol/sdk";
import { mkdirSync, readFileSync, renameSync, writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { options } from "../options.js";
import { DEFAULT_CHOICES } from "./settings.js";
import { plain } from "./plain-agent.js";

const HISTORY_PREFIX = "past-";

/**
 * An agent that cannot list or reopen its conversations gives ids unique across its processes,
 * as real agents do, so that a new conversation after a reconnect is told from the old one.
 */
function sessionPrefix() {
  return plain("no-list") || plain("no-load") ? `session-${process.pid}-` : "session-";
}
const MISSING_PREFIX = "missing-";
const LONG_PATTERN = /^long-(\d+)$/;
const LONG_WORDS = "subnet stake validator miner emission weights metagraph hotkey coldkey registration".split(" ");

function pastTranscript(index) {
  const transcript = [
    { role: "user", text: `Question ${index} about the workspace` },
    { role: "thought", text: `Recalling conversation ${index}` },
    { role: "assistant", text: `Answer ${index}: ` },
    { role: "assistant", text: "everything is in order." },
  ];
  if (index === 1) {
    transcript.push({
      role: "tool",
      toolCallId: "past-1-tool",
      title: "Read README.md",
      kind: "read",
      status: "completed",
      text: "Read 3 lines.",
    });
  }
  return transcript;
}

/**
 * A conversation of `count` messages, alternating question and answer. Each answer comes as a
 * thought and several Markdown chunks, every fifth with a tool call: about five updates per
 * message, as a real engine replays a long conversation.
 */
export function longTranscript(count) {
  const transcript = [];
  for (let i = 0; i < count; i += 2) {
    const word = (n) => LONG_WORDS[(i + n) % LONG_WORDS.length];
    transcript.push({ role: "user", text: `Question ${i} about the ${word(0)}?` });
    if (i + 1 >= count) break;
    transcript.push({ role: "thought", text: `Looking at the ${word(1)} for question ${i}.` });
    if (i % 10 === 0) {
      transcript.push({
        role: "tool",
        toolCallId: `long-tool-${i}`,
        title: "Read README.md",
        kind: "read",
        status: "completed",
        text: `Read ${i} lines.`,
      });
    }
    const answer = [
      `## Answer ${i + 1}\n\n`,
      `The **${word(2)}** `,
      `and the *${word(3)}* `,
      `are in order; see \`btcli ${word(4)}\`.\n\n`,
      `- first ${word(5)}\n`,
      `- second ${word(6)}\n\n`,
      "```python\n",
      `print("${word(7)}")\n\`\`\`\n`,
    ];
    for (const text of answer) transcript.push({ role: "assistant", text });
  }
  return transcript;
}

export class Session {
  constructor(id, cwd, { title = null, updatedAt = null, transcript = [] } = {}) {
    this.id = id;
    this.cwd = cwd;
    this.title = title;
    this.updatedAt = updatedAt;
    this.transcript = transcript;
    this.choices = { ...DEFAULT_CHOICES };
    this.turn = null;
  }

  touch() {
    this.updatedAt = new Date().toISOString();
  }
}

/** The kept conversations' file (FAKE_ENGINE_CONVERSATIONS_FILE, relative to the working folder), or null. */
const keptFile = () => (options.conversationsFile ? resolve(options.conversationsFile) : null);

/** The conversations kept by an earlier engine process, newest first; a broken file keeps none. */
function loadKept() {
  const file = keptFile();
  if (!file) return [];
  try {
    const saved = JSON.parse(readFileSync(file, "utf8"));
    return (Array.isArray(saved?.sessions) ? saved.sessions : [])
      .filter((s) => typeof s?.id === "string" && Array.isArray(s.transcript))
      .map((s) => new Session(s.id, s.cwd ?? null, { title: s.title ?? null, updatedAt: s.updatedAt ?? null, transcript: s.transcript }));
  } catch {
    return [];
  }
}

export class SessionStore {
  constructor() {
    this.sessions = new Map();
    this.created = loadKept();
    for (const session of this.created) this.sessions.set(session.id, session);
    // New ids go on from the highest kept one.
    this.counter = Math.max(0, ...this.created.map((s) => Number(/(\d+)$/.exec(s.id)?.[1] ?? 0)));
    for (let i = 1; i <= options.sessionCount; i += 1) {
      const day = String(Math.max(1, 28 - i)).padStart(2, "0");
      this.sessions.set(
        `${HISTORY_PREFIX}${i}`,
        new Session(`${HISTORY_PREFIX}${i}`, null, {
          title: `Past conversation ${i}`,
          updatedAt: `2025-01-${day}T09:00:00.000Z`,
          transcript: pastTranscript(i),
        }),
      );
    }
  }

  create(cwd) {
    this.counter += 1;
    const session = new Session(`${sessionPrefix()}${this.counter}`, cwd);
    session.touch();
    this.sessions.set(session.id, session);
    this.created.unshift(session);
    this.save();
    return session;
  }

  /**
   * Keeps the conversations made that hold a message (with FAKE_ENGINE_CONVERSATIONS_FILE), written
   * whole by rename: the empty one each client start opens is not listed again next time.
   */
  save() {
    const file = keptFile();
    if (!file) return;
    const sessions = this.created
      .filter((s) => s.transcript.length > 0)
      .map(({ id, cwd, title, updatedAt, transcript }) => ({ id, cwd, title, updatedAt, transcript }));
    try {
      mkdirSync(dirname(file), { recursive: true });
      const temporary = `${file}.${process.pid}`;
      writeFileSync(temporary, JSON.stringify({ sessions }));
      renameSync(temporary, file);
    } catch (error) {
      // The conversation goes on; only its keeping failed.
      process.stderr.write(`fake engine: cannot keep the conversations in ${file}: ${error.message}\n`);
    }
  }

  /** The session with this id; an unknown id gets a short generic history. */
  open(id, cwd) {
    if (id.startsWith(MISSING_PREFIX)) throw new RequestError(-32002, `Session not found: ${id}`);
    let session = this.sessions.get(id);
    const long = LONG_PATTERN.exec(id);
    if (!session && long) {
      session = new Session(id, cwd, { title: `Long conversation (${long[1]} messages)`, transcript: longTranscript(Number(long[1])) });
      this.sessions.set(id, session);
    }
    if (!session) {
      session = new Session(id, cwd, {
        transcript: [
          { role: "user", text: `Earlier question in ${id}` },
          { role: "assistant", text: `Earlier answer in ${id}` },
        ],
      });
      this.sessions.set(id, session);
    }
    if (cwd && !session.cwd) session.cwd = cwd;
    return session;
  }

  /** A session that a prompt or a setting change names. */
  get(id) {
    return this.sessions.get(id) ?? this.open(id, null);
  }

  /** One page of the conversation list: newest created first, then the earlier ones. */
  list(cwd, cursor) {
    const earlier = [...this.sessions.values()].filter((s) => s.id.startsWith(HISTORY_PREFIX));
    if (options.has("long-history")) earlier.unshift(this.open(`long-${options.historyMessages}`, null));
    const all = [...this.created, ...earlier];
    let offset = 0;
    if (cursor !== undefined && cursor !== null) {
      const match = /^page:(\d+)$/.exec(cursor);
      if (!match) throw RequestError.invalidParams({ cursor }, "unknown cursor");
      offset = Number(match[1]);
    }
    const size = Math.max(1, options.pageSize);
    const page = all.slice(offset, offset + size);
    const result = {
      sessions: page.map((session) => {
        const item = { sessionId: session.id, cwd: session.cwd ?? cwd ?? process.cwd() };
        if (session.title !== null) item.title = session.title;
        if (session.updatedAt !== null) item.updatedAt = session.updatedAt;
        return item;
      }),
    };
    const next = offset + size;
    if (next < all.length) {
      // With list-repeat each page starts with the last item of the one before.
      result.nextCursor = `page:${options.has("list-repeat") ? Math.max(offset + 1, next - 1) : next}`;
    } else if (options.has("list-null-cursor")) {
      result.nextCursor = null;
    }
    return result;
  }

  cancel(id) {
    const session = this.sessions.get(id);
    if (session?.turn) session.turn.cancel();
  }
}
