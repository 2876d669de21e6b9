import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { patchState, type ChatMessage } from "../state";
import { READY, resetStores } from "./testing/stores";
import { FRAME_OVERRUN_MS, useFrameState } from "./use-frame-state";

// Frames run when the test says: a callback asked for during a frame runs in the next one.
let waiting = new Map<number, FrameRequestCallback>();
let lastId = 0;
let frameTime = 0;
async function frame(): Promise<void> {
  const due = waiting;
  waiting = new Map();
  frameTime += 16;
  await act(async () => {
    for (const callback of due.values()) callback(frameTime);
  });
}
// The task that follows a frame, once it has been laid out and painted.
const afterPaint = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));

beforeEach(() => {
  vi.stubGlobal("requestAnimationFrame", (callback: FrameRequestCallback) => {
    waiting.set(++lastId, callback);
    return lastId;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => waiting.delete(id));
  resetStores(READY);
});
afterEach(() => {
  resetStores();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

function Count() {
  const { messages } = useFrameState();
  return <output>{messages.length}</output>;
}

const shown = () => Number(document.querySelector("output")!.textContent);
const messages = (count: number): ChatMessage[] =>
  Array.from({ length: count }, (_, index) => ({ id: String(index), role: "user", text: "x" }));

/** Each reading of the clock comes later than the last by more than a frame's budget. */
function overrunClock() {
  let now = performance.now();
  return vi.spyOn(performance, "now").mockImplementation(() => (now += FRAME_OVERRUN_MS + 1));
}

it("renders in the next frame, and waits one frame more only after a frame that overran", async () => {
  render(<Count />);
  patchState({ messages: messages(1) });
  await frame();
  expect(shown()).toBe(1);
  await afterPaint();

  const clock = overrunClock();
  patchState({ messages: messages(2) });
  await frame();
  expect(shown()).toBe(2);
  await afterPaint();
  clock.mockRestore();

  // What keeps arriving after it is gathered for one frame more, then shown at once.
  patchState({ messages: messages(3) });
  await frame();
  expect(shown()).toBe(2);
  patchState({ messages: messages(4) });
  await frame();
  expect(shown()).toBe(4);
  await afterPaint();

  patchState({ messages: messages(5) });
  await frame();
  expect(shown()).toBe(5);
  await afterPaint();

  // After a frame that overran and a quiet frame, an update is shown in the next frame.
  const again = overrunClock();
  patchState({ messages: messages(6) });
  await frame();
  await afterPaint();
  again.mockRestore();
  await frame();
  patchState({ messages: messages(7) });
  await frame();
  expect(shown()).toBe(7);
});
