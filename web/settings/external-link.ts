// Links that the page itself may open: only web addresses, so an address sent by the engine can
// never run script in the page.

export function webLink(url: string): string | undefined {
  return /^https?:\/\//i.test(url) ? url : undefined;
}
