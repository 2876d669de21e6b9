// Requests to a worker of the page, each answered once. The worker holds one request at a time
// and the rest wait here, so a request withdrawn before its turn (its view went away) never
// costs the worker anything, and one withdrawn while the worker is on it ends that worker; a
// withdrawn request rejects with its signal's reason. A worker that fails gives the request it
// held the failed answer; the next starts a new one.

export interface Numbered {
  id: number;
}

interface Pending<Request, Answer> {
  message: Request & Numbered;
  answer: (answer: Answer) => void;
  withdrawn: () => void;
}

export function workerRequests<Request, Answer extends Numbered>(
  start: () => Worker,
  failedAnswer: (id: number) => Answer,
): (request: Request, signal?: AbortSignal) => Promise<Answer> {
  let worker: Worker | null = null;
  let lastId = 0;
  const queue: Pending<Request, Answer>[] = [];
  let running: Pending<Request, Answer> | null = null;

  const endWorker = () => {
    worker?.terminate();
    worker = null;
  };
  const finishRunning = (answer: Answer) => {
    const done = running;
    running = null;
    done?.answer(answer);
    next();
  };
  const started = (): Worker => {
    const fresh = start();
    fresh.onmessage = ({ data }: MessageEvent<Answer>) => {
      if (fresh === worker && data.id === running?.message.id) finishRunning(data);
    };
    fresh.onerror = () => {
      if (fresh !== worker) return;
      endWorker();
      if (running) finishRunning(failedAnswer(running.message.id));
    };
    return fresh;
  };
  const next = () => {
    if (running || queue.length === 0) return;
    running = queue.shift()!;
    worker ??= started();
    worker.postMessage(running.message);
  };
  const withdraw = (pending: Pending<Request, Answer>) => {
    const index = queue.indexOf(pending);
    if (index >= 0) {
      queue.splice(index, 1);
    } else if (running === pending) {
      endWorker();
      running = null;
      next();
    } else {
      return;
    }
    pending.withdrawn();
  };

  return (request, signal) => {
    if (signal?.aborted) return Promise.reject(signal.reason);
    const id = ++lastId;
    return new Promise<Answer>((resolve, reject) => {
      const onAbort = () => withdraw(pending);
      const pending: Pending<Request, Answer> = {
        message: { ...request, id },
        answer: (answer) => {
          signal?.removeEventListener("abort", onAbort);
          resolve(answer);
        },
        withdrawn: () => reject(signal?.reason),
      };
      signal?.addEventListener("abort", onAbort, { once: true });
      queue.push(pending);
      next();
    });
  };
}
