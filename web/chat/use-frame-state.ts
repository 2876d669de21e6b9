// The app state as of the last animation frame. A replayed conversation or a streamed reply
// changes the store thousands of times a second; the transcript renders (and reads its scroll
// position) at most once per frame, with everything that arrived meanwhile.

import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { appStore, type AppState } from "../state";

export function useFrameState(): AppState {
  const [state, setState] = useState(appStore.get);
  useEffect(() => {
    let frame = 0;
    const render = (state: AppState) => {
      frame = 0;
      // Within the frame, so the new entries are laid out and painted in it.
      flushSync(() => setState(state));
    };
    const stop = appStore.listen(() => {
      if (frame === 0) frame = requestAnimationFrame(() => render(appStore.get()));
    });
    // Whatever changed since the first render, and a streamed message the store grew in place
    // meanwhile (it does so until the next frame), which leaves its state record as it was.
    frame = requestAnimationFrame(() => render({ ...appStore.get() }));
    return () => {
      stop();
      cancelAnimationFrame(frame);
    };
  }, []);
  return state;
}
