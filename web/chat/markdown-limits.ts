// What of a sanitised reply the page will not lay out: counted on the tree the page builds from
// the HTML (the parser re-opens formatting tags left open, drops stray end tags and nests what
// the HTML string does not say), never on the string itself.

/** Elements nested deeper than this are not laid out: each level costs the layout more than the last. */
export const NESTING_LIMIT = 64;
/** Nor more elements than this in one reply; the view lays out only what comes into view. */
export const ELEMENT_LIMIT = 50_000;

// Elements that show something without any text of their own.
const SHOWS_BY_ITSELF = "img, svg, math, hr, picture, video, audio, canvas";

/**
 * Why the tree under `root` would be too costly to lay out: elements nested deeper than the
 * limit ("deep") or more elements than the limit ("large"); null when neither. `counted`
 * hears how many elements the tree holds, when within the limits.
 */
export function beyondLayoutLimits(
  root: DocumentFragment | Element,
  { elementLimit = ELEMENT_LIMIT, nestingLimit = NESTING_LIMIT, counted = (_elements: number) => {} } = {},
): "deep" | "large" | null {
  let elements = 0;
  let depth = 1;
  let node = root.firstElementChild;
  while (node) {
    if (++elements > elementLimit) return "large";
    if (depth > nestingLimit) return "deep";
    if (node.firstElementChild) {
      node = node.firstElementChild;
      depth++;
      continue;
    }
    while (node && node !== root && !node.nextElementSibling) {
      const parent: Node | null = node.parentNode;
      node = parent === root || !(parent instanceof Element) ? null : parent;
      depth--;
    }
    node = node?.nextElementSibling ?? null;
  }
  counted(elements);
  return null;
}

/** True when the tree shows nothing: no text but white space, and no image or drawing. */
export function showsNothing(root: DocumentFragment | Element): boolean {
  return !/\S/.test(root.textContent ?? "") && root.querySelector(SHOWS_BY_ITSELF) === null;
}
