// The text as the clipboard holds it: UTF-8 that ends at its first NUL. A NUL would cut the copy
// short and a lone surrogate has no UTF-8 form; both are copied as U+FFFD, counted. Used by the
// page and by the copy worker, and the messages between them.

// A NUL, a high surrogate without its low half, or a low one without its high half.
const UNCOPYABLE = /\0|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text as the clipboard can hold it whole, and how many characters were replaced. */
export function clipboardForm(text: string): { text: string; replaced: number } {
  let replaced = 0;
  const copyable = text.replace(UNCOPYABLE, () => (replaced++, "\uFFFD"));
  return { text: copyable, replaced };
}

export interface CopyRequest {
  id: number;
  lines: readonly string[];
}

/** The copy as plain text, or null when it could not be made. */
export interface CopyAnswer {
  id: number;
  blob: Blob | null;
  replaced: number;
}
