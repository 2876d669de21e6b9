// The address an image element shows a picture from: a blob: address of the Blob the image
// worker made from its data, given up as soon as the view no longer needs it. Where the page
// has no workers (as in the tests) the picture comes from its data address.

import { useEffect, useState } from "react";
import type { ImageAnswer, ImageRequest } from "./image-decode";
import { workerRequests } from "./worker-requests";

const decodeInWorker = workerRequests<ImageRequest, ImageAnswer>(
  () => new Worker(new URL("./image-worker.ts", import.meta.url), { type: "module" }),
  (id) => ({ id, blob: null }),
);

/** The picture's address; undefined while it is being made, null when its data is not a picture's. */
export type ImageAddress = string | null | undefined;

export function useImageAddress(data: string, mimeType: string): ImageAddress {
  const direct = typeof Worker === "undefined" || typeof URL.createObjectURL !== "function";
  const [made, setMade] = useState<{ of: string; address: string | null } | null>(null);
  useEffect(() => {
    if (direct) return;
    let current = true;
    let address: string | null = null;
    void decodeInWorker({ data, mimeType }).then(({ blob }) => {
      if (!current) return;
      address = blob ? URL.createObjectURL(blob) : null;
      setMade({ of: data, address });
    });
    return () => {
      current = false;
      if (address) URL.revokeObjectURL(address);
    };
  }, [direct, data, mimeType]);
  if (direct) return `data:${mimeType};base64,${data}`;
  return made?.of === data ? made.address : undefined;
}
