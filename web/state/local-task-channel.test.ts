import { describe, expect, it } from "vitest";
import { LocalTaskChannel } from "./local-task-channel";

const received = (port: { onmessage: ((event: MessageEvent) => void) | null }, into: unknown[]) => {
  port.onmessage = (event) => into.push(event.data);
};

describe("local task channel", () => {
  it("delivers in order, each message after the promise callbacks queued with it", async () => {
    const channel = new LocalTaskChannel();
    const seen: unknown[] = [];
    received(channel.port1, seen);
    channel.port2.postMessage("a");
    channel.port2.postMessage({ b: 1 });
    await Promise.resolve();
    seen.push("microtask");
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(seen).toEqual(["microtask", "a", { b: 1 }]);
  });

  it("keeps two channels apart and delivers nothing once closed", async () => {
    const first = new LocalTaskChannel();
    const second = new LocalTaskChannel();
    const one: unknown[] = [];
    const two: unknown[] = [];
    received(first.port1, one);
    received(second.port2, two);
    first.port2.postMessage(1);
    second.port1.postMessage(2);
    first.port2.postMessage(3);
    first.port1.close();
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect([one, two]).toEqual([[], [2]]);
  });
});
