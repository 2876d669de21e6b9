// How a page runs a change: busy while it runs, the error line emptied first and holding the
// failure's text afterwards (the profile pages' `describeError` unless the page names its own). (React ignores state set after a view has gone, so a
// late answer changes nothing.)

import { describeError } from "./describe-error";

export async function runOperation(
  setBusy: (busy: boolean) => void,
  setError: (text: string) => void,
  operation: () => Promise<unknown>,
  describe: (failure: unknown) => string = describeError,
): Promise<void> {
  setBusy(true);
  setError("");
  try {
    await operation();
  } catch (failure) {
    setError(describe(failure));
  } finally {
    setBusy(false);
  }
}
