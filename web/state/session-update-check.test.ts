// @vitest-environment node
// The ACP library checks every session/update against its schema before the handler sees it.
// It did so twice (once to route updates to sessions it tracks, which this client has none of,
// and once for the handler); web/patches keeps it to one. Both halves matter: once, and still.
import { client, methods, type AnyMessage } from "@agentclientprotocol/sdk";
import { afterEach, expect, it, vi } from "vitest";

afterEach(() => {
  vi.restoreAllMocks();
});

it("checks each session update once, drops an invalid one and hands on what the check repaired", async () => {
  const logged = vi.spyOn(console, "error").mockImplementation(() => {});
  const seen: unknown[] = [];
  let feed!: ReadableStreamDefaultController<AnyMessage>;
  const readable = new ReadableStream<AnyMessage>({ start: (controller) => void (feed = controller) });
  client({ name: "test" })
    .onNotification(methods.client.session.update, ({ params }) => void seen.push(params))
    .connect({ readable, writable: new WritableStream<AnyMessage>() });

  // Each check reads the update from its notification once.
  let reads = 0;
  const chunk = { sessionUpdate: "agent_message_chunk", content: { type: "text", text: "hello" } };
  const counted = { sessionId: "s1" } as Record<string, unknown>;
  Object.defineProperty(counted, "update", { enumerable: true, get: () => (reads++, chunk) });
  const notify = (params: unknown) => feed.enqueue({ jsonrpc: "2.0", method: "session/update", params } as AnyMessage);
  notify(counted);
  notify({ sessionId: "s1", update: { sessionUpdate: "no_such_kind" } });
  notify({
    sessionId: "s2",
    update: { sessionUpdate: "tool_call", toolCallId: "t1", title: "Read", status: "sideways", content: [{ type: "nothing" }], extra: 1 },
  });

  await vi.waitFor(() => expect(seen).toHaveLength(2));
  expect(reads).toBe(1);
  expect(seen).toEqual([
    { sessionId: "s1", update: chunk },
    { sessionId: "s2", update: { sessionUpdate: "tool_call", toolCallId: "t1", title: "Read", content: [] } },
  ]);
  // The one of no known kind failed the check and went no further.
  expect(logged).toHaveBeenCalledTimes(1);
  feed.close();
});
