import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoginStart } from "./account-api";
import { CANCELLED_TEXT, EXPIRED_TEXT, INCOMPLETE_START_TEXT, runSignInFlow } from "./sign-in-flow";

vi.mock("../state", () => ({ callExtension: vi.fn() }));

const START: LoginStart = {
  userCode: "FAKE-1001",
  verificationUrl: "https://example.invalid/device",
  deviceCode: "device-1",
  expiresIn: 600,
  interval: 1,
};
const EXIT_TEXT = "The engine disconnected. Refresh to reconnect your chat.";
const pending = { status: "pending" };
const approved = { status: "approved" };

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

interface Run {
  /** The start answer, or the failure of the start call. */
  start: unknown;
  /** Poll answers in turn (an Error is a failed call); pending once they run out. */
  polls: unknown[];
  /** The view goes away this many milliseconds after the start. */
  removeAt?: number;
}

async function drive({ start, polls, removeAt }: Run) {
  const began = Date.now();
  let alive = true;
  const seen = {
    pollsAt: [] as number[],
    codes: [] as unknown[],
    flows: [] as (string | null)[],
    errors: [] as string[],
    signedIn: 0,
    opened: [] as string[],
  };
  const finished = runSignInFlow({
    api: {
      start: async () => {
        if (start instanceof Error) throw start;
        return start;
      },
      poll: async (deviceCode) => {
        seen.pollsAt.push(Date.now() - began);
        seen.codes.push(deviceCode);
        const next = polls.length ? polls.shift() : pending;
        if (next instanceof Error) throw next;
        return next;
      },
    },
    openLink: (url) => seen.opened.push(url),
    onSignedIn: () => seen.signedIn++,
    alive: () => alive,
    showFlow: (flow) => seen.flows.push(flow?.userCode ?? null),
    showError: (text) => seen.errors.push(text),
  });
  if (removeAt !== undefined) {
    await vi.advanceTimersByTimeAsync(removeAt);
    alive = false;
  }
  await vi.advanceTimersByTimeAsync(30_000);
  // A flow still polling after that is left waiting; it can no longer change anything.
  alive = false;
  void finished;
  return seen;
}

const code = START.userCode;

describe("the sign-in flow", () => {
  it.each([
    ["interval 0 polls every second", { interval: 0 }, [pending, pending, approved], [1000, 2000, 3000], 1, [], [code]],
    ["interval 0.5 polls every second", { interval: 0.5 }, [pending, approved], [1000, 2000], 1, [], [code]],
    ["interval 5 polls every 5 s, the first 5 s after the start", { interval: 5 }, [pending, approved], [5000, 10000], 1, [], [code]],
    ["expiresIn 3 with interval 5 still polls once, then expires", { expiresIn: 3, interval: 5 }, [pending], [5000], 0, [EXPIRED_TEXT], [code, null]],
    ["the deadline counts from the start answer", { expiresIn: 2.5 }, [], [1000, 2000, 3000], 0, [EXPIRED_TEXT], [code, null]],
    ["approved at once", {}, [approved], [1000], 1, [], [code]],
    ["status expired", {}, [pending, { status: "expired" }], [1000, 2000], 0, [EXPIRED_TEXT], [code, null]],
    ["another status", {}, [{ status: "denied" }], [1000], 0, [CANCELLED_TEXT], [code, null]],
    ["no status", {}, [{}], [1000], 0, [CANCELLED_TEXT], [code, null]],
    ["a null answer", {}, [null], [1000], 0, [CANCELLED_TEXT], [code, null]],
    ["a status of the wrong type", {}, [{ status: 1 }], [1000], 0, [CANCELLED_TEXT], [code, null]],
    ["another status with an error that is not a text", {}, [{ status: "denied", error: 42 }], [1000], 0, ["42"], [code, null]],
    ["another status with an empty error", {}, [{ status: "expired", error: "" }], [1000], 0, [EXPIRED_TEXT], [code, null]],
    [
      "a text error, turned into a failure whatever the status",
      {},
      [new Error("Denied by your organisation.")],
      [1000],
      0,
      ["Denied by your organisation."],
      [code, null],
    ],
    ["the engine closed mid-poll", {}, [pending, new Error(EXIT_TEXT)], [1000, 2000], 0, [EXIT_TEXT], [code, null]],
    ["a huge interval never turns into a poll loop", { interval: 1e10, expiresIn: 1e11 }, [], [], 0, [], [code]],
  ] as const)("%s", async (_, overrides, polls, pollsAt, signedIn, errors, flows) => {
    const seen = await drive({ start: { ...START, ...overrides }, polls: [...polls] });
    expect(seen).toMatchObject({ pollsAt, signedIn, errors, flows });
    expect(seen.codes.every((sent) => sent === START.deviceCode)).toBe(true);
  });

  it.each([
    ["the call fails", new Error("Connect the engine first."), "Connect the engine first."],
    ["the answer carries an error", { ...START, error: 503 }, "503"],
    ["the answer is null", null, INCOMPLETE_START_TEXT],
    ["a field is missing", { ...START, deviceCode: undefined }, INCOMPLETE_START_TEXT],
    ["a field is null", { ...START, verificationUrl: null }, INCOMPLETE_START_TEXT],
    ["the interval is a text", { ...START, interval: "5" }, INCOMPLETE_START_TEXT],
    ["expiresIn is not finite", { ...START, expiresIn: Infinity }, INCOMPLETE_START_TEXT],
  ])("a start that fails because %s shows its text and never polls", async (_, start, text) => {
    const seen = await drive({ start, polls: [] });
    expect(seen).toMatchObject({ pollsAt: [], flows: [null], errors: [text], opened: [] });
  });

  it("opens the verification page once, as soon as the code is shown", async () => {
    const seen = await drive({ start: START, polls: [pending, pending, approved] });
    expect(seen.opened).toEqual([START.verificationUrl]);
  });

  it.each([
    ["during the first pause", 500, []],
    ["between polls", 1500, [1000]],
  ])("changes nothing once the view has gone away %s", async (_, removeAt, pollsAt) => {
    const seen = await drive({ start: START, polls: [pending, approved], removeAt });
    expect(seen).toMatchObject({ pollsAt, flows: [code], errors: [], signedIn: 0 });
  });

  it("changes nothing when the view went away before the start answered", async () => {
    let answer!: (start: LoginStart) => void;
    let alive = true;
    const seen = vi.fn();
    const finished = runSignInFlow({
      api: { start: () => new Promise((resolve) => (answer = resolve)), poll: seen },
      openLink: seen,
      onSignedIn: seen,
      alive: () => alive,
      showFlow: seen,
      showError: seen,
    });
    alive = false;
    answer(START);
    await finished;
    expect(seen).not.toHaveBeenCalled();
  });
});
