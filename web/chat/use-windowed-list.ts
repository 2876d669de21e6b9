// Renders only the entries of a long list that lie near the view of its scroll container, in
// both directions, plus the entry holding the focus (so it is never taken away under the
// keyboard); spacers stand in for the rest. Entries are the list element's children with a
// `data-index`; each one's height is measured as laid out (up to the next sibling, so margins
// count) and kept. When heights above what is read change, or entries come in above it, the
// view is moved by the same amount so that what it showed stays where it was; a view that
// keeps to the end stays at the end instead.

import { useCallback, useEffect, useLayoutEffect, useReducer, useRef, useState, type RefObject } from "react";
import { EntryHeights, type Piece } from "./windowing";

export interface WindowedListOptions {
  scroller: RefObject<HTMLElement | null>;
  list: RefObject<HTMLElement | null>;
  keys: readonly string[];
  /** The height assumed for an entry not measured yet. */
  estimate: (index: number) => number;
  /** True while the view keeps to the end of its container. */
  atEnd?: () => boolean;
  /** Pixels rendered beyond each edge of the view. */
  overscan?: number;
  /** The view's height until the container is laid out (by default the window's). */
  viewHeight?: number;
  /**
   * Pixels rendered beyond each edge of the view until the list's first frame is drawn, and
   * again when entries come into an empty list (by default `overscan`): the entries the view
   * shows come first, the rest of the margin a frame later, in a task of its own.
   */
  firstOverscan?: number;
}

// Rendered beyond each edge of the view unless the list says otherwise, so a scroll step or a
// Tab finds its entry in place.
const OVERSCAN_PX = 900;
// However small the entries, no more than this many are rendered at once.
const MOST_ENTRIES = 240;
// Measuring may bring in entries that measure differently in turn; it settles within a few passes.
const MOST_PASSES = 4;

interface Anchor {
  index: number;
  /** Its top relative to the container's visible top. */
  offset: number;
  /** Where the view was then: once it scrolled, the reader's scroll holds, not the anchor. */
  scrollTop: number;
}

/** Where the view of `container` lies, measured from the top of the list inside it. */
function viewOf(container: HTMLElement, element: HTMLElement, fallbackHeight: number) {
  const listTop = element.getBoundingClientRect().top - container.getBoundingClientRect().top + container.scrollTop;
  return { top: container.scrollTop - listTop, height: container.clientHeight || fallbackHeight };
}

/** The first rendered entry reaching into the view: what the reader sees at its top. */
function firstVisible(container: HTMLElement, element: HTMLElement): Anchor | null {
  const visibleTop = container.getBoundingClientRect().top;
  for (const child of element.children) {
    const index = (child as HTMLElement).dataset.index;
    if (index === undefined) continue;
    const box = child.getBoundingClientRect();
    if (box.bottom > visibleTop) return { index: Number(index), offset: box.top - visibleTop, scrollTop: container.scrollTop };
  }
  return null;
}

export function useWindowedList({
  scroller,
  list,
  keys,
  estimate,
  atEnd,
  overscan = OVERSCAN_PX,
  viewHeight = typeof innerHeight === "number" ? innerHeight : 800,
  firstOverscan = overscan,
}: WindowedListOptions): Piece[] {
  const estimateRef = useRef(estimate);
  estimateRef.current = estimate;
  const heights = useRef<EntryHeights | null>(null);
  heights.current ??= new EntryHeights((index) => estimateRef.current(index));
  const model = heights.current;
  model.sync(keys);
  const view = useRef({ top: 0, height: viewHeight });
  const focused = useRef<number | undefined>(undefined);
  const anchor = useRef<Anchor | null>(null);
  const rendered = useRef({ start: 0, end: 0 });
  const passes = useRef(0);
  const [, rerender] = useReducer((count: number) => count + 1, 0);
  const [margin, setMargin] = useState(firstOverscan);
  // Entries coming into an empty list (a conversation opened) are drawn as on the first frame.
  const [empty, setEmpty] = useState(keys.length === 0);
  if (empty !== (keys.length === 0)) {
    setEmpty(keys.length === 0);
    if (empty) setMargin(firstOverscan);
  }
  // Read through a ref: the scroll listener, set up once, must ask the newest one.
  const atEndRef = useRef(atEnd);
  atEndRef.current = atEnd;

  const wanted = useCallback(() => {
    const { top, height } = view.current;
    return model.around(atEndRef.current?.() ? Number.POSITIVE_INFINITY : top, height, margin, MOST_ENTRIES);
  }, [model, margin]);
  const range = wanted();
  rendered.current = range;
  if (focused.current !== undefined && focused.current >= model.count) focused.current = undefined;
  const pieces = model.pieces(range.start, range.end, focused.current);

  useLayoutEffect(() => {
    const container = scroller.current;
    const element = list.current;
    if (!container || !element) return;

    const entryAt = (index: number) => element.querySelector<HTMLElement>(`:scope > [data-index="${index}"]`);
    const measure = () => {
      // A hidden view (another page shows) lays nothing out: its zero heights are not measurements.
      if (container.clientHeight === 0) return;
      for (const child of element.children) {
        const index = (child as HTMLElement).dataset.index;
        if (index === undefined) continue;
        const box = child.getBoundingClientRect();
        const next = child.nextElementSibling;
        const height = next ? next.getBoundingClientRect().top - box.top : box.height;
        if (height > 0) model.measureAt(Number(index), height);
      }
    };
    // Puts the view back where the reader had it, or at the end.
    const keepPlace = () => {
      if (atEnd?.()) {
        container.scrollTop = container.scrollHeight;
        return;
      }
      const held = anchor.current;
      // A reader at the very top stays there: whatever comes in above is what they went for.
      // A view scrolled since the anchor was taken shows what the scroll chose.
      if (!held || held.scrollTop <= 0 || Math.abs(container.scrollTop - held.scrollTop) >= 1) return;
      const entry = entryAt(held.index);
      if (!entry) return;
      const shift = entry.getBoundingClientRect().top - container.getBoundingClientRect().top - held.offset;
      if (Math.abs(shift) >= 0.5) container.scrollTop += shift;
    };
    // After every render and every change of size: measure, keep the place, and render again
    // when the entries near the view are no longer the ones rendered. (Spacers stand only for
    // entries not rendered, so a measurement alone never changes them.)
    const settle = () => {
      measure();
      keepPlace();
      view.current = viewOf(container, element, view.current.height);
      anchor.current = firstVisible(container, element);
      const next = wanted();
      const moved = next.start !== rendered.current.start || next.end !== rendered.current.end;
      if (moved && passes.current < MOST_PASSES) {
        passes.current++;
        rerender();
      } else {
        passes.current = 0;
      }
    };
    settle();

    const observer = typeof ResizeObserver === "undefined" ? undefined : new ResizeObserver(settle);
    if (observer) {
      observer.observe(container);
      for (const child of element.children) if ((child as HTMLElement).dataset.index !== undefined) observer.observe(child);
    }
    return () => observer?.disconnect();
  });

  // The whole margin once the first frame is drawn: a frame callback runs before that frame's
  // drawing, so the second one comes after it.
  useEffect(() => {
    if (margin === overscan) return;
    let frame = requestAnimationFrame(() => {
      frame = requestAnimationFrame(() => setMargin(overscan));
    });
    return () => cancelAnimationFrame(frame);
  }, [margin, overscan]);

  // Scrolling and focus, outside React's renders: a render only when the rendered entries change.
  useLayoutEffect(() => {
    const container = scroller.current;
    const element = list.current;
    if (!container || !element) return;
    const onScroll = () => {
      view.current = viewOf(container, element, view.current.height);
      anchor.current = firstVisible(container, element);
      const next = wanted();
      if (next.start !== rendered.current.start || next.end !== rendered.current.end) rerender();
    };
    const onFocusIn = (event: FocusEvent) => {
      const entry = (event.target as Element | null)?.closest?.("[data-index]");
      focused.current = entry && entry.parentElement === element ? Number((entry as HTMLElement).dataset.index) : undefined;
    };
    const onFocusOut = (event: FocusEvent) => {
      if (!element.contains(event.relatedTarget as Node | null)) focused.current = undefined;
    };
    container.addEventListener("scroll", onScroll, { passive: true });
    element.addEventListener("focusin", onFocusIn);
    element.addEventListener("focusout", onFocusOut);
    return () => {
      container.removeEventListener("scroll", onScroll);
      element.removeEventListener("focusin", onFocusIn);
      element.removeEventListener("focusout", onFocusOut);
    };
  }, [scroller, list, wanted]);

  return pieces;
}

/** A spacer's props: a block of the height of the entries it stands in for. */
export function gapProps(gap: number) {
  return { className: "window-gap", "aria-hidden": true, style: { height: `${gap}px` } } as const;
}
