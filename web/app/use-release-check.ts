// The release check behind the release banner: run at once, every minute and on focus while the
// window shows, for the Corvane engine and workspace of the moment. An answer or a failure from
// an earlier engine or workspace is dropped, and no check runs while an update does.

import { useEffect, useRef, useState, type RefObject } from "react";
import { invoke } from "../state";
import { releaseFailureText, singleFlight } from "./release-status";

export const RELEASE_CHECK_INTERVAL_MS = 60_000;

interface CheckSource {
  run: (force?: boolean) => Promise<unknown>;
}

/** An empty executable or workspace checks nothing. */
export function useReleaseCheck(executable: string, workspace: string, updatingFlag: RefObject<boolean>) {
  // Wrapped, because the engine's answer may itself be null or any other JSON value.
  const [releaseInfo, setReleaseInfo] = useState<{ status: unknown } | null>(null);
  const [checkError, setCheckError] = useState("");
  const source = useRef<CheckSource | null>(null);

  const check = async (force = false) => {
    const current = source.current;
    if (current === null || updatingFlag.current) return;
    try {
      const answer = await current.run(force);
      if (source.current !== current) return;
      setReleaseInfo({ status: answer });
      setCheckError("");
    } catch (failure) {
      if (source.current === current) setCheckError(releaseFailureText(failure));
    }
  };
  const checkRef = useRef(check);
  checkRef.current = check;

  useEffect(() => {
    if (!executable || !workspace) {
      source.current = null;
      return;
    }
    const current: CheckSource = {
      run: singleFlight((force) => invoke("release_status", { executable, cwd: workspace, force })),
    };
    source.current = current;
    const trigger = () => {
      if (!document.hidden) void checkRef.current();
    };
    trigger();
    const timer = setInterval(trigger, RELEASE_CHECK_INTERVAL_MS);
    window.addEventListener("focus", trigger);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", trigger);
      if (source.current === current) source.current = null;
    };
  }, [executable, workspace]);

  return { releaseInfo, checkError, setCheckError, check };
}
