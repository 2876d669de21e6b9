import type { SessionUpdate } from "@agentclientprotocol/sdk";
import { beforeEach, describe, expect, it } from "vitest";
import { insertsOf, toolDetailOf } from "./message-extras";
import { parseSessionSettings } from "./session-settings";
import { extrasOfSession, resetSessionExtras, sessionExtrasStore } from "./session-extras";
import { appStore, patchState } from "./stores";
import { applySessionUpdate } from "./transcript";

const apply = (...updates: SessionUpdate[]) => updates.forEach((update) => applySessionUpdate("s1", update));
const extras = () => extrasOfSession(sessionExtrasStore.get(), appStore.get().sessionId);
const chunk = (content: unknown) => ({ sessionUpdate: "agent_message_chunk", content }) as SessionUpdate;

beforeEach(() => {
  resetSessionExtras();
  patchState({
    sessionId: "s1",
    messages: [],
    settings: parseSessionSettings({ modes: { currentModeId: "ask", availableModes: [{ id: "ask" }, { id: "code" }] } }),
  });
});

describe("updates beside the transcript", () => {
  it("a plan replaces the one before, and a new conversation has none", () => {
    apply({ sessionUpdate: "plan", entries: [{ content: "a", priority: "high", status: "pending" }] });
    apply({ sessionUpdate: "plan", entries: [{ content: "b", priority: "low", status: "completed" }] });
    expect(extras().plan?.map((entry) => entry.content)).toEqual(["b"]);
    patchState({ sessionId: "s2" });
    expect(extras().plan).toBeNull();
  });

  it("commands, usage and the prompt's tokens are kept for their conversation", () => {
    apply({ sessionUpdate: "available_commands_update", availableCommands: [{ name: "test", description: "Run" }] });
    apply({ sessionUpdate: "usage_update", used: 53_000, size: 200_000, cost: { amount: 0.12, currency: "USD" } });
    expect([extras().commands.map((command) => command.name), extras().usage]).toEqual([
      ["test"],
      { used: 53_000, size: 200_000, cost: { amount: 0.12, currency: "USD" } },
    ]);
    applySessionUpdate("other", { sessionUpdate: "usage_update", used: 1, size: 2 });
    expect(extras().usage?.used).toBe(53_000);
  });

  it("the agent's own mode and option changes move the pickers at once", () => {
    apply({ sessionUpdate: "current_mode_update", currentModeId: "code" });
    apply({
      sessionUpdate: "config_option_update",
      configOptions: [
        {
          id: "model",
          name: "Model",
          category: "model",
          type: "select",
          currentValue: "b",
          options: [
            { value: "a", name: "A" },
            { value: "b", name: "B" },
          ],
        },
      ],
    });
    const { settings, messages } = appStore.get();
    expect([settings.mode?.current, settings.model?.current, messages]).toEqual(["code", "b", []]);
  });
});

describe("content in messages and tool calls", () => {
  it("blocks that are not text sit between the text around them, in one message", () => {
    const image = { type: "image", mimeType: "image/png", data: "AA==" };
    const link = { type: "resource_link", name: "Guide", uri: "https://example.com" };
    apply(
      chunk({ type: "text", text: "See " }),
      chunk(image),
      chunk({ type: "text", text: " and " }),
      chunk(link),
      chunk({ type: "text", text: "." }),
    );
    const [message] = appStore.get().messages;
    expect([appStore.get().messages.length, message.text]).toEqual([1, "See  and ."]);
    expect(insertsOf(message)).toEqual([
      { at: 4, block: image },
      { at: 9, block: link },
    ]);
  });

  it("a tool call's details follow its updates, field by field", () => {
    apply(
      { sessionUpdate: "tool_call", toolCallId: "t1", title: "Run", kind: "execute", rawInput: { command: "ls" }, locations: [{ path: "/p/a" }] },
      { sessionUpdate: "tool_call_update", toolCallId: "t1", status: "completed", content: [{ type: "terminal", terminalId: "x" }] },
    );
    const [message] = appStore.get().messages;
    expect(toolDetailOf(message)).toEqual({
      kind: "execute",
      rawInput: { command: "ls" },
      locations: [{ path: "/p/a" }],
      content: [{ type: "terminal", terminalId: "x" }],
      text: message.text,
    });
    // Details stored for another text are not this message's.
    expect(toolDetailOf({ ...message, text: "[]" })).toBeUndefined();
  });
});
