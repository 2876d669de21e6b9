// Reads chosen fields of `AppState` and re-renders only when one of them is replaced, so the
// chat's frame does not re-render for every streamed chunk that changes only `messages`.

import { useRef, useSyncExternalStore } from "react";
import { appStore, type AppState } from "../state";

const subscribe = (onChange: () => void) => appStore.listen(onChange);

export function useAppFields<K extends keyof AppState>(...keys: K[]): Pick<AppState, K> {
  const picked = useRef<Pick<AppState, K> | null>(null);
  const snapshot = () => {
    const state = appStore.get();
    const previous = picked.current;
    if (previous && keys.every((key) => Object.is(previous[key], state[key]))) return previous;
    const next = {} as Pick<AppState, K>;
    for (const key of keys) next[key] = state[key];
    picked.current = next;
    return next;
  };
  return useSyncExternalStore(subscribe, snapshot);
}
