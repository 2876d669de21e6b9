// Paths an agent names, shown relative to the workspace when they lie inside it.

function trimmedRoot(root: string): string {
  return root.replace(/[\\/]+$/, "");
}

/** PATH relative to ROOT when inside it ("src/a.ts"; "." for ROOT itself), else PATH as given. */
export function workspacePath(path: string, root: string | null | undefined): string {
  const base = root ? trimmedRoot(root) : "";
  if (base === "") return path;
  if (path === base) return ".";
  const separator = path[base.length];
  if (path.startsWith(base) && (separator === "/" || separator === "\\")) return path.slice(base.length + 1) || ".";
  return path;
}

/** "src/a.ts:12", or the path alone when no line is given. */
export function locationText(path: string, line: number | null | undefined, root: string | null | undefined): string {
  const shown = workspacePath(path, root);
  return typeof line === "number" && Number.isFinite(line) ? `${shown}:${line}` : shown;
}
