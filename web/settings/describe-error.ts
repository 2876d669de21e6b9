// The text a settings or profile view shows for a failure it caught.

import { errorText } from "../state/stores";

/**
 * An error, or anything with a text `message`, gives that message (with what an error answer's
 * `data` adds); anything else its plain text.
 */
export function describeError(failure: unknown): string {
  if (typeof failure === "object" && failure !== null) {
    const message = (failure as { message?: unknown }).message;
    if (typeof message === "string") return errorText(failure);
  }
  return plainText(failure);
}

/** `String(value)`, which never throws: an object without a prototype has no text conversion. */
export function plainText(value: unknown): string {
  try {
    return String(value);
  } catch {
    return Object.prototype.toString.call(value);
  }
}

/** The `error` member of an engine's answer as text; undefined when the answer has none (absent or null). */
export function answerError(answer: unknown): string | undefined {
  if (typeof answer !== "object" || answer === null) return undefined;
  const error = (answer as { error?: unknown }).error;
  return error === undefined || error === null ? undefined : plainText(error);
}
