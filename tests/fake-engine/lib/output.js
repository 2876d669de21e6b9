// Small helpers for writing to the standard streams outside the protocol connection.

import { writeSync } from "node:fs";

/** Writes all bytes to a file descriptor, waiting while a non-blocking pipe is full. */
export function writeAllSync(fd, data) {
  const bytes = typeof data === "string" ? Buffer.from(data, "utf8") : data;
  let offset = 0;
  while (offset < bytes.length) {
    try {
      offset += writeSync(fd, bytes, offset, bytes.length - offset);
    } catch (error) {
      if (error.code !== "EAGAIN") throw error;
      Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 5);
    }
  }
}

/** Writes to a stream and resolves once the stream has taken the data (honours back-pressure). */
export function writeStream(stream, data) {
  return new Promise((resolve, reject) => {
    stream.write(data, (error) => (error ? reject(error) : resolve()));
  });
}

/** Writes `count` lines made by `line(i)` as fast as the reader takes them. */
export async function flood(stream, count, line) {
  for (let i = 1; i <= count; i += 1) {
    if (!stream.write(line(i))) {
      await new Promise((resolve) => stream.once("drain", resolve));
    }
  }
  await writeStream(stream, "");
}
