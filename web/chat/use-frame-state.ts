// The app state as of the last animation frame. A replayed conversation or a streamed reply
// changes the store thousands of times a second; the transcript renders (and reads its scroll
// position) at most once per frame, with everything that arrived meanwhile.
//
// A frame whose render, layout and paint took most of the frame leaves the updates that are
// still arriving no time in between: each frame then shows only the little that came during
// the one before, and a stream stretches out over many more frames than it needs. After such
// a frame the next render waits one frame longer, so the page can take in what is queued; an
// update is still shown within two frames, and one that comes after a quiet frame in the next.

import { useEffect, useState } from "react";
import { flushSync } from "react-dom";
import { appStore, type AppState } from "../state";

// A frame is about 16.7 ms; past this much of it the next one is left to the updates.
export const FRAME_OVERRUN_MS = 10;

export function useFrameState(): AppState {
  const [state, setState] = useState(appStore.get);
  useEffect(() => {
    let frame = 0;
    let overran = false;
    // The time stamp of the frame right after the last render (every callback of one frame
    // gets the same stamp): only that frame is held back, never one after a quiet frame.
    let frameAfterRender = -1;
    let stopped = false;
    const render = () => {
      frame = 0;
      overran = false;
      const start = performance.now();
      requestAnimationFrame((time) => (frameAfterRender = time));
      // Within the frame, so the new entries are laid out and painted in it.
      flushSync(() => setState(appStore.get()));
      // A task queued now runs only once this frame has been laid out and painted.
      setTimeout(() => {
        overran = !stopped && performance.now() - start > FRAME_OVERRUN_MS;
      }, 0);
    };
    const onFrame = (time: number) => {
      if (!overran || time !== frameAfterRender) return render();
      overran = false;
      frame = requestAnimationFrame(onFrame);
    };
    const stop = appStore.listen(() => {
      if (frame === 0) frame = requestAnimationFrame(onFrame);
    });
    // Whatever changed between the first render and this subscription.
    setState(appStore.get());
    return () => {
      stopped = true;
      stop();
      cancelAnimationFrame(frame);
    };
  }, []);
  return state;
}
