// Turns the pictures agents send into Blobs off the page's thread, one request at a time.

import { imageBlob, type ImageAnswer, type ImageRequest } from "./image-decode";

self.onmessage = ({ data }: MessageEvent<ImageRequest>) => {
  let blob: Blob | null = null;
  try {
    blob = imageBlob(data.data, data.mimeType);
  } catch {
    // Answered as data that is not a picture.
  }
  self.postMessage({ id: data.id, blob } satisfies ImageAnswer);
};
