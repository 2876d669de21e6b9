// Combining marks stacked on one letter cost the web view's text shaping far more than their
// share: a reply of 95 KB made of a few letters under thousands of marks each held the window
// for seconds, formatted or plain, and again on every return to the chat. What is laid out
// keeps at most `COMBINING_RUN_LIMIT` marks in a row; the message itself is never changed, so
// its copy holds every mark.

/** Marks kept in a row on one letter: Unicode's stream-safe text format allows no more either. */
export const COMBINING_RUN_LIMIT = 30;

const LONG_RUN = new RegExp(`(\\p{M}{${COMBINING_RUN_LIMIT}})\\p{M}+`, "gu");
const QUICK_LOOK = new RegExp(`\\p{M}{${COMBINING_RUN_LIMIT + 1}}`, "u");

/** TEXT as it is laid out: each run of more than the limit of combining marks cut to the limit. */
export function boundCombiningRuns(text: string): string {
  return QUICK_LOOK.test(text) ? text.replace(LONG_RUN, "$1") : text;
}
