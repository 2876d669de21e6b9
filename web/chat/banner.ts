// How a view shows a failure it caught: the app root's banner.

import { errorText, patchState } from "../state";

export function showFailure(failure: unknown): void {
  patchState({ error: errorText(failure) });
}
