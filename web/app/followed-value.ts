// A field's value that follows the saved one, or without it what discovery found, until the
// user edits it: only a new discovery result or a new saved value refills it, and an edit stops
// that for good.

import { useCallback, useEffect, useRef, useState } from "react";
import type { DiscoveryReport } from "../state";

export interface FollowedValue {
  value: string;
  choose: (value: string) => void;
}

/** `fromFound` is the value the discovery result `found` suggests. */
export function useFollowedValue(saved: string, found: DiscoveryReport | undefined, fromFound: string): FollowedValue {
  const [value, setValue] = useState(() => saved || fromFound);
  const edited = useRef(false);

  useEffect(() => {
    if (!edited.current && (saved || found)) setValue(saved || fromFound);
  }, [found, saved, fromFound]);

  const choose = useCallback((chosen: string) => {
    edited.current = true;
    setValue(chosen);
  }, []);
  return { value, choose };
}
