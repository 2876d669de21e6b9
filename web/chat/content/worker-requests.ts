// Requests to a worker of the page, each answered once: the page posts a request with an id and
// the worker answers with the same id. A worker that fails gives every request it held the
// failed answer, and the next request starts a new one.

export interface Numbered {
  id: number;
}

export function workerRequests<Request, Answer extends Numbered>(
  start: () => Worker,
  failedAnswer: (id: number) => Answer,
): (request: Omit<Request, "id">, transfer?: Transferable[]) => Promise<Answer> {
  let worker: Worker | null = null;
  let lastId = 0;
  const waiting = new Map<number, (answer: Answer) => void>();
  const answer = (data: Answer) => {
    waiting.get(data.id)?.(data);
    waiting.delete(data.id);
  };
  const started = (): Worker => {
    const fresh = start();
    fresh.onmessage = ({ data }: MessageEvent<Answer>) => answer(data);
    fresh.onerror = () => {
      for (const id of [...waiting.keys()]) answer(failedAnswer(id));
      fresh.terminate();
      if (worker === fresh) worker = null;
    };
    return fresh;
  };
  return (request, transfer = []) => {
    worker ??= started();
    const id = ++lastId;
    const result = new Promise<Answer>((resolve) => waiting.set(id, resolve));
    worker.postMessage({ ...request, id }, transfer);
    return result;
  };
}
