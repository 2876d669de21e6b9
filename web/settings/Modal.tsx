// The dialog frame: a shade over the window, the focus kept inside while it is shown and given
// back when it goes, and Escape or a click on the shade to close unless an action holds it.

import { useEffect, useRef, type ReactNode } from "react";
import { isTabKey } from "../app/keys";

export interface ModalProps {
  label: string;
  close: () => void;
  className?: string;
  locked?: boolean;
  children?: ReactNode;
}

const FIRST_FOCUS = "button:not(:disabled), input:not(:disabled)";
const TAB_STOPS =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], [tabindex="0"]';

export function Modal({ label, close, className = "", locked = false, children }: ModalProps) {
  const dialog = useRef<HTMLElement>(null);
  const latest = useRef({ close, locked });
  latest.current = { close, locked };

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    dialog.current?.querySelector<HTMLElement>(FIRST_FOCUS)?.focus();

    // On the document, so the keys still work when the focused control was disabled by an
    // action and the focus fell back to the page.
    const onKeyDown = (event: KeyboardEvent) => {
      const frame = dialog.current;
      if (!frame) return;
      if (event.key === "Escape") {
        event.preventDefault();
        event.stopPropagation();
        if (!latest.current.locked) latest.current.close();
        return;
      }
      // This web view reports Shift+Tab with the key "Unidentified" and the code "Tab".
      if (!isTabKey(event)) return;
      const stops = [...frame.querySelectorAll<HTMLElement>(TAB_STOPS)];
      if (stops.length === 0) return;
      const first = stops[0];
      const last = stops[stops.length - 1];
      const focused = document.activeElement;
      const outside = !frame.contains(focused);
      const target = event.shiftKey ? (outside || focused === first ? last : null) : outside || focused === last ? first : null;
      if (target) {
        event.preventDefault();
        target.focus();
      }
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      document.removeEventListener("keydown", onKeyDown);
      before?.focus?.();
    };
  }, []);

  return (
    <div
      className="modal-shade"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // The press would otherwise move the focus to the page after the focus was given back.
        event.preventDefault();
        if (!locked) close();
      }}
    >
      <section
        ref={dialog}
        className={className ? `modal ${className}` : "modal"}
        role="dialog"
        aria-modal="true"
        aria-label={label}
      >
        {children}
      </section>
    </div>
  );
}
