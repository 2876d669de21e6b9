// A message's Markdown as sanitised HTML. The text is converted whole off the page's thread
// (markdown-conversions.ts); until its first result arrives the text shows as it is written,
// and while a streaming text converts, the result of the text before stays. Until a view shows
// its own text's result whole it is marked busy: a result is committed in a render of its own,
// after the conversion answered, and a long one goes in over a few frames. A text that cannot
// be converted in time, or at all, shows as plain text with a notice.
//
// Every link click goes to the host, which opens web links in the default browser; the page
// itself never navigates.

import { memo, useLayoutEffect, useRef, useState, type MouseEvent } from "react";
import { errorText, invoke, patchState } from "../state";
import { addCodeCopyButtons, CODE_COPY_BUTTONS, copyCodeOnClick } from "./code-copy";
import { boundCombiningRuns } from "./combining-marks";
import { cachedConversion, ConversionSlot, type Conversion } from "./markdown-conversions";
import { fillBySlices } from "./progressive-fill";
import { PlainTextView } from "./PlainTextView";

/** Characters of a text shown while its first conversion runs. */
export const PENDING_CLIP = 1_024;

// The sanitiser leaves an address on link elements only; any other that still had one would
// be stopped here too.
const LINK_SELECTOR = "a, [href]";

function linkOf(event: MouseEvent<HTMLDivElement>): Element | null {
  const target = event.target as Element | null;
  const anchor = target?.closest?.(LINK_SELECTOR) ?? null;
  return anchor && event.currentTarget.contains(anchor) ? anchor : null;
}

/** The link's absolute address; a relative one names the page's own origin. */
function addressOf(anchor: Element): string {
  if (anchor instanceof HTMLAnchorElement) return anchor.href;
  // A link inside an inline SVG has no string `href` property of its own.
  const written = anchor.getAttribute("href") ?? anchor.getAttributeNS("http://www.w3.org/1999/xlink", "href") ?? "";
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

interface Shown {
  text: string;
  conversion: Conversion;
}

function known(text: string): Shown | null {
  const conversion = cachedConversion(text);
  return conversion ? { text, conversion } : null;
}

export const MarkdownView = memo(function MarkdownView({ text }: { text: string }) {
  const [result, setResult] = useState<Shown | null>(() => known(text));
  const slot = useRef<ConversionSlot | null>(null);
  // Asked for within the render's commit, so a text on screen is never one nobody converts.
  useLayoutEffect(() => {
    const own = new ConversionSlot((text, conversion) => setResult({ text, conversion }));
    slot.current = own;
    return () => own.close();
  }, []);
  useLayoutEffect(() => {
    if (result?.text !== text) slot.current!.convert(text);
    // Only a new text asks for a conversion; a result that arrives changes nothing here.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [text]);

  const shown = result?.text === text ? result : (known(text) ?? result);
  const conversion = shown?.conversion;
  const pieces = conversion && "pieces" in conversion ? conversion.pieces : null;
  // The converted HTML goes in by slices, one a frame (progressive-fill.ts), not through React;
  // the copy buttons go into each one once it is whole.
  const container = useRef<HTMLDivElement>(null);
  const [filled, setFilled] = useState<readonly string[] | null>(null);
  useLayoutEffect(() => {
    const element = container.current;
    if (pieces === null || !element) return;
    const filling = fillBySlices(
      element,
      pieces,
      () => {
        addCodeCopyButtons(element);
        setFilled(pieces);
      },
      { added: CODE_COPY_BUTTONS },
    );
    return () => filling.cancel();
  }, [pieces]);
  if (conversion && "plain" in conversion) return <PlainTextView text={text} reason={conversion.plain} />;
  if (!conversion) {
    // Shown for a moment only: its start, since laying out a long text whole costs the page
    // as much as its formatted form.
    return (
      <div key="pending" className="markdown pending" aria-busy onClick={followLink} onAuxClick={blockOtherButtons}>
        <p>{boundCombiningRuns(text.length > PENDING_CLIP ? `${text.slice(0, PENDING_CLIP)}…` : text)}</p>
      </div>
    );
  }
  return (
    <div
      key="converted"
      ref={container}
      className="markdown"
      aria-busy={shown?.text !== text || filled !== conversion.pieces}
      onClick={followLink}
      onAuxClick={blockOtherButtons}
    />
  );
});
