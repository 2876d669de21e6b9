// The Settings dialog's one action runner: an action holds the dialog's lock, empties its
// error line, and puts its failure there; nothing is touched once the dialog has closed.

import { useCallback, useEffect, useRef, useState, type RefObject } from "react";
import { errorText } from "../state";

export interface DialogActions {
  /** An action runs: the dialog cannot be closed and its controls are off. */
  running: boolean;
  /** The error line; empty for none. */
  message: string;
  setMessage: (text: string) => void;
  run: (work: () => Promise<unknown>) => Promise<void>;
  /** Cleared when the dialog closes. */
  mounted: RefObject<boolean>;
}

export function useDialogActions(): DialogActions {
  const [running, setRunning] = useState(false);
  const [message, setMessage] = useState("");
  const mounted = useRef(true);
  // Actions may overlap (some buttons stay enabled while one runs): the lock holds until the
  // last of them has ended.
  const runningCount = useRef(0);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (work: () => Promise<unknown>) => {
    runningCount.current += 1;
    setRunning(true);
    setMessage("");
    try {
      await work();
    } catch (failure) {
      if (mounted.current) setMessage(errorText(failure));
    } finally {
      runningCount.current -= 1;
      if (mounted.current && runningCount.current === 0) setRunning(false);
    }
  }, []);

  return { running, message, setMessage, run, mounted };
}
