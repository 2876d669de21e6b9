// Key tests that hold in every web view the client runs in.

/** Tab or Shift+Tab: some web views report Shift+Tab with the key "Unidentified" and the code "Tab". */
export function isTabKey(event: KeyboardEvent): boolean {
  return event.key === "Tab" || event.code === "Tab";
}
