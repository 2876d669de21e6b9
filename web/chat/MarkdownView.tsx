// A message's Markdown as sanitised HTML. Every link click goes to the host, which opens web
// links in the default browser; the page itself never navigates.

import { memo, useLayoutEffect, useRef, type MouseEvent } from "react";
import { errorText, invoke, patchState } from "../state";
import { addCodeCopyButtons, copyCodeOnClick } from "./code-copy";
import { MarkdownRenderer, rememberConverted } from "./markdown";

function linkOf(event: MouseEvent<HTMLDivElement>): Element | null {
  const target = event.target as Element | null;
  const anchor = target?.closest?.("a") ?? null;
  return anchor && event.currentTarget.contains(anchor) ? anchor : null;
}

/** The link's absolute address; a relative one names the page's own origin. */
function addressOf(anchor: Element): string {
  if (anchor instanceof HTMLAnchorElement) return anchor.href;
  // A link inside an inline SVG has no string `href` property of its own.
  const written = anchor.getAttribute("href") ?? anchor.getAttribute("xlink:href") ?? "";
  try {
    return new URL(written, document.baseURI).href;
  } catch {
    return written;
  }
}

function followLink(event: MouseEvent<HTMLDivElement>): void {
  if (copyCodeOnClick(event.target)) return;
  const anchor = linkOf(event);
  if (!anchor) return;
  event.preventDefault();
  invoke("open_external", { url: addressOf(anchor) }).catch((failure: unknown) => patchState({ error: errorText(failure) }));
}

function blockOtherButtons(event: MouseEvent<HTMLDivElement>): void {
  // A middle click would otherwise try to open the link in a new view.
  if (linkOf(event)) event.preventDefault();
}

export const MarkdownView = memo(function MarkdownView({ text }: { text: string }) {
  const container = useRef<HTMLDivElement>(null);
  const renderer = useRef<MarkdownRenderer | null>(null);
  useLayoutEffect(() => {
    renderer.current ??= new MarkdownRenderer(container.current!);
    renderer.current.update(text);
    addCodeCopyButtons(container.current!);
  }, [text]);

  // What was converted is kept for the next time this text is shown.
  const latest = useRef(text);
  latest.current = text;
  useLayoutEffect(() => {
    const element = container.current!;
    return () => {
      rememberConverted(latest.current, element.innerHTML);
    };
  }, []);
  // The children are the renderer's, never React's.
  return <div className="markdown" ref={container} onClick={followLink} onAuxClick={blockOtherButtons} />;
});
