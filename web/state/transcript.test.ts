import type { SessionUpdate } from "@agentclientprotocol/sdk";
import { beforeEach, describe, expect, it } from "vitest";
import { appStore, patchState, type ChatMessage } from "./stores";
import { applySessionUpdate, gatherReplay } from "./transcript";

const text = (sessionUpdate: "agent_message_chunk" | "agent_thought_chunk" | "user_message_chunk", chunk: string) =>
  ({ sessionUpdate, content: { type: "text", text: chunk } }) as SessionUpdate;
const tool = (fields: Record<string, unknown>) => ({ sessionUpdate: "tool_call_update", toolCallId: "t1", ...fields }) as SessionUpdate;

type Shown = Omit<ChatMessage, "id">;

const shown = (): Shown[] => appStore.get().messages.map(({ id: _id, ...message }) => message);

function apply(...updates: SessionUpdate[]): Shown[] {
  for (const update of updates) applySessionUpdate("s1", update);
  return shown();
}

/** The same updates replayed during a conversation's load: stored once, when it answers. */
async function replay(...updates: SessionUpdate[]): Promise<Shown[]> {
  const before = appStore.get().messages;
  let changes = 0;
  const stop = appStore.listen((state) => {
    if (state.messages !== before) changes++;
  });
  await gatherReplay("s1", async () => {
    for (const update of updates) applySessionUpdate("s1", update);
    expect(appStore.get().messages).toBe(before);
  });
  stop();
  expect(changes).toBeLessThanOrEqual(1);
  return shown();
}

beforeEach(() => {
  patchState({ sessionId: "s1", title: "New chat", messages: [{ id: "0", role: "user", text: "Hi" }] });
});

describe("applySessionUpdate", () => {
  it.each<[string, SessionUpdate[], Shown[]]>([
    [
      "joins consecutive chunks of one role",
      [text("agent_message_chunk", "Hel"), text("agent_message_chunk", "lo")],
      [{ role: "assistant", text: "Hello", status: "streaming" }],
    ],
    [
      "starts a new message at another role",
      [text("agent_message_chunk", "Hel"), text("agent_thought_chunk", "hmm"), text("agent_message_chunk", "lo")],
      [
        { role: "assistant", text: "Hel", status: "streaming" },
        { role: "thought", text: "hmm", status: "streaming" },
        { role: "assistant", text: "lo", status: "streaming" },
      ],
    ],
    [
      "starts a new user message after the typed prompt",
      [text("user_message_chunk", "again")],
      [{ role: "user", text: "again", status: "streaming" }],
    ],
    [
      "holds a block that is not text in an empty message of its role, and drops it in a thought",
      [
        { sessionUpdate: "agent_thought_chunk", content: { type: "image", data: "", mimeType: "image/png" } } as SessionUpdate,
        { sessionUpdate: "agent_message_chunk", content: { type: "image", data: "", mimeType: "image/png" } } as SessionUpdate,
      ],
      [{ role: "assistant", text: "", status: "streaming" }],
    ],
    [
      "titles an unknown tool call without a title “Tool”",
      [tool({ status: "pending" })],
      [{ role: "tool", title: "Tool", text: "", status: "pending" }],
    ],
    [
      "keeps a tool call's title and text when an update carries only its status",
      [{ sessionUpdate: "tool_call", toolCallId: "t1", title: "Edit", content: [] } as SessionUpdate, tool({ status: "completed" })],
      [{ role: "tool", title: "Edit", text: "[]", status: "completed" }],
    ],
  ])("%s", async (_, updates, added) => {
    const expected = [{ role: "user", text: "Hi" }, ...added];
    expect(apply(...updates)).toEqual(expected);
    patchState({ messages: [{ id: "0", role: "user", text: "Hi" }] });
    expect(await replay(...updates)).toEqual(expected);
  });

  it("replaces a tool call in its place", () => {
    const messages = apply(tool({ title: "Run" }), text("agent_message_chunk", "after"), tool({ title: "Ran", status: "failed" }));
    expect(messages.map((message) => message.title ?? message.text)).toEqual(["Hi", "Ran", "after"]);
  });

  it("takes a text title and ignores other sessions", () => {
    applySessionUpdate("s1", { sessionUpdate: "session_info_update", title: "Planning" } as SessionUpdate);
    applySessionUpdate("s2", text("agent_message_chunk", "elsewhere"));
    applySessionUpdate("s2", { sessionUpdate: "session_info_update", title: "Other" } as SessionUpdate);
    expect(appStore.get()).toMatchObject({ title: "Planning", messages: [{ role: "user", text: "Hi" }] });
  });
});

describe("live updates between two frames", () => {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const chunk = (piece: string) => applySessionUpdate("s1", text("agent_message_chunk", piece));
  const lastText = () => appStore.get().messages.at(-1)?.text;

  it("change the store once per frame, readers see every one at once, and a list a frame showed never changes", async () => {
    let changes = 0;
    const stop = appStore.listen(() => changes++);
    chunk("a");
    chunk("b");
    expect(lastText()).toBe("ab");
    chunk("c");
    expect([changes, lastText()]).toEqual([1, "abc"]);
    await frame();
    const shownAtFrame = appStore.get().messages;
    chunk("d");
    chunk("e");
    stop();
    expect([changes, lastText()]).toEqual([2, "abcde"]);
    expect(appStore.get().messages).not.toBe(shownAtFrame);
    expect(shownAtFrame.at(-1)?.text).toBe("abc");
  });

  it("go to a list stored meanwhile by anything else, and leave the list it replaced alone", () => {
    chunk("a");
    const replaced = appStore.get().messages;
    patchState({ messages: [...replaced.map((message) => ({ ...message, status: "complete" })), { id: "9", role: "user", text: "Next" }] });
    chunk("b");
    expect(shown()).toEqual([
      { role: "user", text: "Hi", status: "complete" },
      { role: "assistant", text: "a", status: "complete" },
      { role: "user", text: "Next" },
      { role: "assistant", text: "b", status: "streaming" },
    ]);
    expect(replaced.map((message) => message.text)).toEqual(["Hi", "a"]);
  });
});

describe("gatherReplay", () => {
  const chunk = text("agent_message_chunk", "replayed");

  it("leaves the transcript as it was when the load fails, and later updates apply at once", async () => {
    const loading = gatherReplay("s1", async () => {
      applySessionUpdate("s1", chunk);
      throw new Error("Session not found");
    });
    await expect(loading).rejects.toThrow("Session not found");
    expect(shown()).toEqual([{ role: "user", text: "Hi" }]);
    expect(apply(chunk)).toEqual([
      { role: "user", text: "Hi" },
      { role: "assistant", text: "replayed", status: "streaming" },
    ]);
  });

  it("stores nothing when another conversation was opened meanwhile, and titles still apply", async () => {
    await gatherReplay("s1", async () => {
      applySessionUpdate("s1", chunk);
      applySessionUpdate("s1", { sessionUpdate: "session_info_update", title: "Replayed title" } as SessionUpdate);
      patchState({ sessionId: "s2", messages: [] });
    });
    expect(appStore.get()).toMatchObject({ sessionId: "s2", messages: [], title: "Replayed title" });
  });
});
