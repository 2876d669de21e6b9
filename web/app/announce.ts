// One polite live region for the page's short announcements ("Copied", a permission request):
// screen readers read what is put into it without moving the focus.

let region: HTMLElement | null = null;

export function announce(text: string): void {
  if (!region?.isConnected) {
    region = document.createElement("div");
    region.className = "announcer";
    region.setAttribute("role", "status");
    region.setAttribute("aria-live", "polite");
    document.body.append(region);
  }
  const target = region;
  // Emptied first, so the same words said twice are announced twice.
  target.textContent = "";
  requestAnimationFrame(() => (target.textContent = text));
}
