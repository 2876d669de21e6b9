import { createRoot } from "react-dom/client";
import { AppRoot } from "./AppRoot";
import { ErrorBoundary } from "./ErrorBoundary";

/** One rendering root on #root, holding the app root and nothing else; a failure never empties it. */
export function mountApp(): void {
  createRoot(document.getElementById("root")!).render(
    <ErrorBoundary>
      <AppRoot />
    </ErrorBoundary>,
  );
}
