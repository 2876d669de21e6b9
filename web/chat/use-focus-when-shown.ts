// Opening the chat (its page, or the Quick Chat view) puts the focus where the user types.

import { useStore } from "@nanostores/react";
import { useEffect, type RefObject } from "react";
import { activePage, companionStore } from "../state";

export function useFocusWhenShown(target: RefObject<HTMLElement | null>) {
  const page = useStore(activePage);
  const quick = useStore(companionStore).view === "quick";
  const shown = quick || page === "chat";
  useEffect(() => {
    if (shown) target.current?.focus({ preventScroll: true });
  }, [shown, target]);
}
