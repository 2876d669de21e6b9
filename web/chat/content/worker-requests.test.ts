import { describe, expect, it } from "vitest";
import { workerRequests, type Numbered } from "./worker-requests";

interface Answer extends Numbered {
  text: string | null;
}

/** Stand-in workers that answer only when the test says so. */
function standIns() {
  const workers: { posted: (Numbered & { text: string })[]; ended: boolean; worker: Worker }[] = [];
  const start = () => {
    const own = { posted: [] as (Numbered & { text: string })[], ended: false, worker: null as unknown as Worker };
    own.worker = {
      onmessage: null,
      onerror: null,
      postMessage: (message: Numbered & { text: string }) => own.posted.push(message),
      terminate: () => (own.ended = true),
    } as unknown as Worker;
    workers.push(own);
    return own.worker;
  };
  const request = workerRequests<{ text: string }, Answer>(start, (id) => ({ id, text: null }));
  const answer = (index: number) => {
    const { worker, posted } = workers[index];
    const message = posted.at(-1)!;
    worker.onmessage?.({ data: { id: message.id, text: message.text.toUpperCase() } } as MessageEvent);
  };
  return { workers, request, answer };
}

const texts = (workers: { posted: { text: string }[] }[]) => workers.map((worker) => worker.posted.map((message) => message.text));

describe("requests to a worker", () => {
  it("the worker holds one request at a time and answers them in order", async () => {
    const { workers, request, answer } = standIns();
    const first = request({ text: "a" });
    const second = request({ text: "b" });
    expect(texts(workers)).toEqual([["a"]]);
    answer(0);
    expect(await first).toMatchObject({ text: "A" });
    expect(texts(workers)).toEqual([["a", "b"]]);
    answer(0);
    expect(await second).toMatchObject({ text: "B" });
  });

  it("a request withdrawn while it waits never reaches the worker", async () => {
    const { workers, request, answer } = standIns();
    const first = request({ text: "a" });
    const withdrawn = new AbortController();
    const gone = request({ text: "gone" }, withdrawn.signal);
    const last = request({ text: "c" });
    withdrawn.abort();
    await expect(gone).rejects.toMatchObject({ name: "AbortError" });
    answer(0);
    await first;
    answer(0);
    expect(await last).toMatchObject({ text: "C" });
    expect(texts(workers)).toEqual([["a", "c"]]);
    const already = new AbortController();
    already.abort();
    await expect(request({ text: "late" }, already.signal)).rejects.toMatchObject({ name: "AbortError" });
  });

  it("a request withdrawn while the worker is on it ends that worker, and the next runs in a new one", async () => {
    const { workers, request, answer } = standIns();
    const withdrawn = new AbortController();
    const gone = request({ text: "slow" }, withdrawn.signal);
    const next = request({ text: "next" });
    withdrawn.abort();
    await expect(gone).rejects.toMatchObject({ name: "AbortError" });
    expect(workers.map((worker) => worker.ended)).toEqual([true, false]);
    expect(texts(workers)).toEqual([["slow"], ["next"]]);
    // What the ended worker still says is not heard.
    answer(0);
    answer(1);
    expect(await next).toMatchObject({ text: "NEXT" });
  });

  it("a worker that fails gives its request the failed answer; the ones waiting run in a new worker", async () => {
    const { workers, request, answer } = standIns();
    const failed = request({ text: "bad" });
    const waiting = request({ text: "good" });
    workers[0].worker.onerror?.(new Event("error") as ErrorEvent);
    expect(await failed).toMatchObject({ text: null });
    answer(1);
    expect(await waiting).toMatchObject({ text: "GOOD" });
    expect(texts(workers)).toEqual([["bad"], ["good"]]);
  });
});
