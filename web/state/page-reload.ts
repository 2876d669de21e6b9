// Why the host loaded the page again, told once: the host adds the reason to the address
// when the page's web process ended, and the page drops it at once.

const RELOAD_TEXTS: Record<string, string> = {
  ended: "The window’s page stopped unexpectedly and was reloaded; the engine it was using was stopped.",
  memory: "The window’s page ran out of memory and was reloaded; the engine it was using was stopped.",
};

/** The text for the reason in the address, or null; the reason is removed from the address. */
export function takeReloadText(): string | null {
  if (typeof location === "undefined") return null;
  const match = /^#reloaded=(\w+)$/.exec(location.hash);
  if (!match) return null;
  // Not a navigation: the address changes in place.
  history.replaceState(null, "", location.pathname);
  return RELOAD_TEXTS[match[1]] ?? RELOAD_TEXTS.ended;
}
