// A picture's base64 data as the bytes of a Blob, and the messages between the page and the
// image worker that makes it. Taking a data address of many megabytes holds the page's thread
// while the web view decodes it; a Blob made in the worker costs the page only its address.

export interface ImageRequest {
  id: number;
  data: string;
  mimeType: string;
}

/** The picture, or null when its data is not base64. */
export interface ImageAnswer {
  id: number;
  blob: Blob | null;
}

export function imageBlob(data: string, mimeType: string): Blob | null {
  let binary: string;
  try {
    binary = atob(data);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return new Blob([bytes], { type: mimeType });
}
