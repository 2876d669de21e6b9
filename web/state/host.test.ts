import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { Channel, invoke, listen, NO_HOST_TEXT, openDialog } from "./host";

type Reply = (command: { cmd: string; args: Record<string, unknown> }) => unknown;

// A page-side fake of what the host injects: the command handler and the callback table.
function installHost(reply: Reply) {
  const sent: string[] = [];
  const callbacks = new Map<number, (payload: unknown) => void>();
  let nextId = 1;
  window.__corvaneShell = {
    // The injected script posts the call as JSON text and answers the parsed result.
    invoke: vi.fn(async (cmd: string, args: object) => {
      const message = JSON.stringify({ cmd, args });
      sent.push(message);
      return reply(JSON.parse(message)) ?? null;
    }),
    register: (callback) => {
      callbacks.set(nextId, callback);
      return nextId++;
    },
    unregister: (id) => void callbacks.delete(id),
  };
  const deliver = (batch: Array<[number, unknown]>) => {
    for (const [id, payload] of batch) callbacks.get(id)?.(payload);
  };
  return { sent, callbacks, deliver };
}

afterEach(() => {
  window.__corvaneShell = undefined;
});

describe("invoke", () => {
  it("hands the command to the shell and resolves with its result", async () => {
    const host = installHost(() => ({ engineId: "1", cwd: "/w" }));
    await expect(invoke("engine_start", { cwd: "/w" })).resolves.toEqual({ engineId: "1", cwd: "/w" });
    await expect(invoke("preferences_load")).resolves.toEqual({ engineId: "1", cwd: "/w" });
    expect(host.sent).toEqual(['{"cmd":"engine_start","args":{"cwd":"/w"}}', '{"cmd":"preferences_load","args":{}}']);
  });

  it("resolves null for a command that returns nothing", async () => {
    installHost(() => null);
    await expect(invoke("engine_stop", { engineId: "1" })).resolves.toBeNull();
  });

  it.each([
    ["an Error", new Error("Invalid ACP JSON.")],
    ["a plain text", "Invalid ACP JSON."],
  ])("rejects with the host's text when the host fails with %s", async (_, failure) => {
    installHost(() => {
      throw failure;
    });
    const rejection = await invoke("engine_write").catch((error: unknown) => error);
    expect(rejection).toBeInstanceOf(Error);
    expect((rejection as Error).message).toBe("Invalid ACP JSON.");
  });

  it("rejects with a clear text when no host is present", async () => {
    await expect(invoke("preferences_load")).rejects.toThrow(NO_HOST_TEXT);
    expect(() => new Channel(() => {})).toThrow(NO_HOST_TEXT);
  });
});

describe("Channel", () => {
  it("serialises as its callback id and receives the host's messages in order", async () => {
    const host = installHost(() => null);
    const received: unknown[] = [];
    const channel = new Channel<string>((message) => received.push(message));
    await invoke("engine_start", { events: channel });
    expect(host.sent[0]).toBe(`{"cmd":"engine_start","args":{"events":{"__corvaneChannel":${channel.id}}}}`);

    host.deliver([
      [channel.id, "a"],
      [999, "dropped"],
      [channel.id, "b"],
    ]);
    channel.onmessage = (message) => received.push(`late ${message}`);
    host.deliver([[channel.id, "c"]]);
    channel.close();
    host.deliver([[channel.id, "d"]]);
    expect(received).toEqual(["a", "b", "late c"]);
  });
});

describe("listen", () => {
  let host: ReturnType<typeof installHost>;
  const commands: Array<{ cmd: string; args: Record<string, unknown> }> = [];

  beforeEach(() => {
    commands.length = 0;
    host = installHost((command) => {
      commands.push(command);
      if (command.cmd === "plugin:event|listen") return 41;
      return null;
    });
  });

  it("hands each event's payload to the handler until unlistened", async () => {
    const payloads: unknown[] = [];
    const unlisten = await listen<string>("companion-action", (payload) => payloads.push(payload));
    const handler = commands[0].args.handler as number;
    expect(commands[0]).toEqual({ cmd: "plugin:event|listen", args: { event: "companion-action", handler } });

    host.deliver([[handler, { event: "companion-action", id: 41, payload: "connection" }]]);
    unlisten();
    unlisten();
    host.deliver([[handler, { event: "companion-action", id: 41, payload: "again" }]]);

    expect(payloads).toEqual(["connection"]);
    expect(host.callbacks.has(handler)).toBe(false);
    await vi.waitFor(() => expect(commands).toHaveLength(2));
    expect(commands[1]).toEqual({ cmd: "plugin:event|unlisten", args: { event: "companion-action", eventId: 41 } });
  });

  it("drops its callback when the subscription is refused", async () => {
    const refusing = installHost(() => {
      throw new Error("Command plugin:event|listen is not allowed for this page.");
    });
    await expect(listen("companion-view", () => {})).rejects.toThrow("is not allowed for this page.");
    expect(refusing.callbacks.size).toBe(0);
  });
});

describe("openDialog", () => {
  it.each([
    [{ directory: true, title: "Choose a project for Corvane" }, "/home/me/project", "/home/me/project"],
    [{ directory: false, title: "Pick", defaultPath: "/opt" }, null, null],
  ])("sends %j and answers the chosen path or null", async (options, answer, expected) => {
    const commands: unknown[] = [];
    installHost((command) => {
      commands.push(command);
      return answer;
    });
    await expect(openDialog(options)).resolves.toBe(expected);
    expect(commands).toEqual([{ cmd: "plugin:dialog|open", args: { options: { ...options, multiple: false } } }]);
  });
});
