// Catches a failure in the view below it, so one broken part (a message, a page) shows its
// fallback and the rest of the window stays. Without one React empties the whole root.

import { Component, type ReactNode } from "react";

interface Props {
  /** What shows instead of the failed view; `retry` renders the view again. A page's notice by default. */
  fallback?: (retry: () => void) => ReactNode;
  children: ReactNode;
}

export const VIEW_FAILED_TEXT = "This part of the window failed to show.";

function viewFailed(retry: () => void): ReactNode {
  return (
    <section className="view-failed" role="alert">
      <p>{VIEW_FAILED_TEXT}</p>
      <button type="button" className="control" onClick={retry}>
        Show it again
      </button>
    </section>
  );
}

export class ErrorBoundary extends Component<Props, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  componentDidCatch(failure: unknown): void {
    console.error("A view failed:", failure);
  }

  private retry = () => this.setState({ failed: false });

  render(): ReactNode {
    return this.state.failed ? (this.props.fallback ?? viewFailed)(this.retry) : this.props.children;
  }
}
