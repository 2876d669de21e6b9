// A picture's base64 data as a Blob, made a slice per task. The web view copies a Blob's bytes
// to its network process on the page's thread, also for a Blob made in a worker (about 200 ms
// for 15 MB on a loaded machine), and a text of many megabytes posted to a worker or shown as
// a data address holds the page for longer still. So the data is decoded in slices, each made
// a Blob of its own in a task of its own, and the picture's Blob is made of those, which only
// names them.

/** Base64 characters decoded per task (a multiple of four): a few milliseconds' work. */
const SLICE_CHARACTERS = 1 << 18;
// What atob passes over between characters.
const SPACE = /[\t\n\f\r ]+/g;

const nextTask = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/** The bytes base64 text stands for; null when it is not base64. */
function decoded(text: string): Uint8Array<ArrayBuffer> | null {
  let binary: string;
  try {
    binary = atob(text);
  } catch {
    return null;
  }
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * The picture as a Blob of `mimeType`; null when its data is not base64 (as atob reads the
 * whole text, except that nothing may follow its padding), or when `current` answers false
 * between two slices.
 */
export async function imageBlob(data: string, mimeType: string, current: () => boolean = () => true): Promise<Blob | null> {
  const parts: Blob[] = [];
  // Characters of a group of four that the slice before left unfinished.
  let carried = "";
  for (let at = 0; at === 0 || at < data.length; at += SLICE_CHARACTERS) {
    if (at > 0) {
      await nextTask();
      if (!current()) return null;
    }
    const last = at + SLICE_CHARACTERS >= data.length;
    const text = carried + data.slice(at, at + SLICE_CHARACTERS).replace(SPACE, "");
    const whole = last ? text.length : text.length - (text.length % 4);
    // Padding ends the data: before the last slice it is no base64 at all.
    if (!last && text.includes("=")) return null;
    const bytes = decoded(text.slice(0, whole));
    if (!bytes) return null;
    parts.push(new Blob([bytes]));
    carried = text.slice(whole);
  }
  return new Blob(parts, { type: mimeType });
}
