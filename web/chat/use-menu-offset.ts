// Where a picker's open menu stands: moved left as far as it must be to stay inside the window,
// measured when it opens and again on every resize while it is open.

import { useLayoutEffect, useState, type RefObject } from "react";
import { menuOffset } from "./picker-logic";

export function useMenuOffset(
  open: boolean,
  rootRef: RefObject<HTMLElement | null>,
  menuRef: RefObject<HTMLElement | null>,
): number {
  const [offset, setOffset] = useState(0);
  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const root = rootRef.current;
      const menu = menuRef.current;
      if (!root || !menu) return;
      setOffset(menuOffset(root.getBoundingClientRect().left, menu.getBoundingClientRect().width, window.innerWidth));
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open, rootRef, menuRef]);
  return offset;
}
