// The engine's side of the newline-delimited JSON stream on its standard streams.
//
// The protocol library writes each message as one whole line into `sink`; lines
// that the library must never produce (malformed JSON, a batch, bytes that are not
// UTF-8) go through the same queue with `raw`, so they land between two protocol
// lines in the order in which they were asked for.

import { Readable } from "node:stream";
import { ndJsonStream } from "@agentclientprotocol/sdk";
import { writeStream } from "../output.js";

function responsePrefix(id) {
  return Buffer.from(`{"jsonrpc":"2.0","id":${JSON.stringify(id)},"result"`);
}

export function createTransport({ readInput, onMessage }) {
  let tail = Promise.resolve();
  const afterResponse = new Map();

  const enqueue = (job) => {
    const run = tail.then(job);
    tail = run.catch(() => {});
    return run;
  };

  const sink = new WritableStream({
    async write(chunk) {
      await enqueue(() => writeStream(process.stdout, chunk));
      for (const [id, hook] of afterResponse) {
        const prefix = responsePrefix(id);
        if (chunk.length >= prefix.length && Buffer.from(chunk.buffer, chunk.byteOffset, prefix.length).equals(prefix)) {
          afterResponse.delete(id);
          await hook();
        }
      }
    },
  });

  // An engine that never reads its standard input gets a stream that never yields.
  const input = readInput ? Readable.toWeb(process.stdin) : new ReadableStream({ start() {} });
  const base = ndJsonStream(sink, input);
  const tap = new TransformStream({
    transform(message, controller) {
      onMessage(message);
      controller.enqueue(message);
    },
  });

  return {
    stream: { writable: base.writable, readable: base.readable.pipeThrough(tap) },
    /** Writes bytes (or runs a writing job) on standard output, in queue order. */
    raw: (bytesOrJob) => enqueue(typeof bytesOrJob === "function" ? bytesOrJob : () => writeStream(process.stdout, bytesOrJob)),
    /** Runs `hook` right after the successful response to request `id` has been written. */
    afterResponse: (id, hook) => afterResponse.set(id, hook),
    /** Resolves when everything queued so far has been handed to standard output. */
    drain: () => enqueue(() => writeStream(process.stdout, "")),
  };
}
