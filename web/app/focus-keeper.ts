// Keeps the keyboard focus on a control when an action disables or replaces it. The web view
// drops the focus to the page body when the focused control becomes disabled or leaves the
// page; a keyboard user would then start again from the top, and a Tab pressed meanwhile lands
// on the skip link. The keeper remembers the control. While it is disabled or hidden, the focus
// waits at once on its closest surrounding block (marked busy), and goes back to the control as
// soon as it is usable again; when the control is gone, the focus moves to the nearest control
// in what remains of its surroundings. A press of the pointer, or the focus reaching anything
// else, ends the watch.

const FOCUSABLE =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), a[href], summary, [tabindex]:not([tabindex="-1"])';

interface Watch {
  /** The control that had the focus, and its ancestors at that time, nearest first. */
  element: HTMLElement;
  ancestors: Element[];
  /** Where the control (or the subtree that held it) was taken out. */
  removedFrom?: { next: Node | null; previous: Node | null };
  /** The block that holds the focus while the control cannot, and whether it was given a tab index for that. */
  standIn?: { element: HTMLElement; addedTabIndex: boolean };
}

let current: Watch | null = null;

function focusLost(watch: Watch): boolean {
  const active = document.activeElement;
  return (
    active === null ||
    active === document.body ||
    active === document.documentElement ||
    active === watch.standIn?.element ||
    // Disabled but not yet blurred: the web view drops it at its next layout.
    (active === watch.element && watch.element.matches(":disabled"))
  );
}

/** Parks the focus on the control's closest surviving block until the control can take it again. */
function holdFocus(watch: Watch) {
  if (watch.standIn?.element.isConnected) return;
  const block = watch.ancestors.find(
    (ancestor): ancestor is HTMLElement => ancestor instanceof HTMLElement && ancestor.isConnected,
  );
  if (!block) return;
  const addedTabIndex = !block.hasAttribute("tabindex");
  if (addedTabIndex) block.tabIndex = -1;
  block.setAttribute("aria-busy", "true");
  block.dataset.focusStandIn = "";
  watch.standIn = { element: block, addedTabIndex };
  block.focus({ preventScroll: true });
}

function releaseFocus(watch: Watch) {
  const standIn = watch.standIn;
  if (!standIn) return;
  watch.standIn = undefined;
  if (standIn.addedTabIndex) standIn.element.removeAttribute("tabindex");
  standIn.element.removeAttribute("aria-busy");
  delete standIn.element.dataset.focusStandIn;
}

/**
 * Hands the focus on and ends the watch, the stand-in going back to being a plain block; when
 * the target does not take the focus after all, the focus waits on the stand-in instead.
 */
function moveFocus(watch: Watch, target: HTMLElement) {
  target.focus({ preventScroll: true });
  if (document.activeElement !== target) return holdFocus(watch);
  releaseFocus(watch);
  if (current === watch) current = null;
}

function usable(element: Element): element is HTMLElement {
  return (
    element instanceof HTMLElement &&
    element.isConnected &&
    element.matches(FOCUSABLE) &&
    element.getClientRects().length > 0 &&
    // Inside a closed disclosure a control still has boxes but takes no focus.
    !element.closest("details:not([open]) > :not(summary)")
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
  if (!watch || !focusLost(watch)) return;
  if (!watch.element.isConnected) {
    for (const record of records) {
      for (const removed of record.removedNodes) {
        if (removed === watch.element || removed.contains(watch.element)) {
          watch.removedFrom = { next: record.nextSibling, previous: record.previousSibling };
        }
      }
    }
    const target = nearestControl(watch);
    if (target) moveFocus(watch, target);
    else holdFocus(watch);
    return;
  }
  // Still there but disabled or hidden: a later change makes it usable again.
  if (usable(watch.element)) moveFocus(watch, watch.element);
  else holdFocus(watch);
}

export function installFocusKeeper(root: Document = document) {
  root.addEventListener("focusin", (event) => {
    const element = event.target;
    if (!(element instanceof HTMLElement) || element === current?.standIn?.element) return;
    if (current) releaseFocus(current);
    const ancestors: Element[] = [];
    for (let node = element.parentElement; node && node !== root.body; node = node.parentElement) ancestors.push(node);
    current = { element, ancestors };
  });
  // A press of the pointer moves the focus on purpose, even to the page body.
  root.addEventListener(
    "pointerdown",
    () => {
      if (current) releaseFocus(current);
      current = null;
    },
    true,
  );
  new MutationObserver(settle).observe(root.documentElement, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "hidden"],
  });
}
