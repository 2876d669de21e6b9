import { createRoot } from "react-dom/client";
import { CompanionShell } from "./CompanionShell";

/** One rendering root on #root, holding the shell and nothing else. */
export function mountApp(): void {
  createRoot(document.getElementById("root")!).render(<CompanionShell />);
}
