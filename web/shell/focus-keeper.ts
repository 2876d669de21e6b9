// Keeps the keyboard focus on a control when an action disables or replaces it. The web view
// drops the focus to the page body when the focused control becomes disabled or leaves the
// page; a keyboard user would then start again from the top. The keeper remembers the control
// and, once the page changes, focuses it again as soon as it is usable again, or, when it is
// gone, the nearest control in what remains of its surroundings. A press of the pointer, or the
// focus reaching anything else, ends the watch.

const FOCUSABLE =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], summary, [tabindex]:not([tabindex="-1"])';

interface Watch {
  /** The control that had the focus, and its ancestors at that time, nearest first. */
  element: HTMLElement;
  ancestors: Element[];
  /** Where the control (or the subtree that held it) was taken out. */
  removedFrom?: { next: Node | null; previous: Node | null };
}

let current: Watch | null = null;

function focusLost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || active === document.documentElement;
}

function usable(element: Element): element is HTMLElement {
  return (
    element instanceof HTMLElement && element.isConnected && element.matches(FOCUSABLE) && element.getClientRects().length > 0
  );
}

const follows = (anchor: Node, node: Node) =>
  anchor === node || anchor.contains(node) || (anchor.compareDocumentPosition(node) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;

/** The usable control nearest to where the lost one was, inside its closest surviving ancestor. */
function nearestControl(watch: Watch): HTMLElement | null {
  for (const ancestor of watch.ancestors) {
    if (!ancestor.isConnected) continue;
    const controls = [...ancestor.querySelectorAll(FOCUSABLE)].filter(usable);
    if (controls.length === 0) continue;
    const next = watch.removedFrom?.next;
    if (next?.isConnected) {
      const after = controls.find((control) => follows(next, control));
      if (after) return after;
    }
    const previous = watch.removedFrom?.previous;
    if (previous?.isConnected) {
      const before = controls.filter((control) => !follows(previous, control) || previous.contains(control));
      if (before.length > 0) return before[before.length - 1];
    }
    return controls[0];
  }
  return null;
}

function settle(records: MutationRecord[]) {
  const watch = current;
  if (!watch || !focusLost()) return;
  if (!watch.element.isConnected) {
    for (const record of records) {
      for (const removed of record.removedNodes) {
        if (removed === watch.element || removed.contains(watch.element)) {
          watch.removedFrom = { next: record.nextSibling, previous: record.previousSibling };
        }
      }
    }
    const target = nearestControl(watch);
    if (target) {
      current = null;
      target.focus({ preventScroll: true });
    }
    return;
  }
  // Still there but disabled or hidden: a later change may make it usable again.
  if (usable(watch.element)) {
    current = null;
    watch.element.focus({ preventScroll: true });
  }
}

export function installFocusKeeper(root: Document = document) {
  root.addEventListener("focusin", (event) => {
    const element = event.target;
    if (!(element instanceof HTMLElement)) return;
    const ancestors: Element[] = [];
    for (let node = element.parentElement; node && node !== root.body; node = node.parentElement) ancestors.push(node);
    current = { element, ancestors };
  });
  // A press of the pointer moves the focus on purpose, even to the page body.
  root.addEventListener("pointerdown", () => (current = null), true);
  new MutationObserver(settle).observe(root.documentElement, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "hidden"],
  });
}
