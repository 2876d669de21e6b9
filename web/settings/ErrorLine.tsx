// An error line that brings itself into view when its text appears or changes, so a failure at
// the foot of a tall dialog is not left below the visible part.

import { useEffect, useRef } from "react";

export function ErrorLine({ text }: { text: string }) {
  const line = useRef<HTMLParagraphElement>(null);
  useEffect(() => {
    line.current?.scrollIntoView?.({ block: "nearest" });
  }, [text]);
  return (
    <p ref={line} className="error" role="alert">
      {text}
    </p>
  );
}
