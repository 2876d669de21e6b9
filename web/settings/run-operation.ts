// How the profile pages run a change: busy while it runs, the error line emptied first and
// holding the failure's text afterwards. (React ignores state set after a view has gone, so a
// late answer changes nothing.)

import { describeError } from "./describe-error";

export async function runOperation(
  setBusy: (busy: boolean) => void,
  setError: (text: string) => void,
  operation: () => Promise<unknown>,
): Promise<void> {
  setBusy(true);
  setError("");
  try {
    await operation();
  } catch (failure) {
    setError(describeError(failure));
  } finally {
    setBusy(false);
  }
}
