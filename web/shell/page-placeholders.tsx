// Stand-ins for the pages, the release notice, the sign-in view and the Settings dialog that
// are not built yet. Each keeps the name and properties the root shell mounts it with, so
// replacing one is a change of import.

import { useEffect, useRef } from "react";
import { Icon } from "../chat/icons";

function EmptyPage() {
  return <section className="page-content" />;
}

export function WorkspaceManagement(_: { kind: "messaging" | "cron" | "mcp" }) {
  return <EmptyPage />;
}

export interface AccountSignInProps {
  onSignedIn: () => void;
  openLink: (url: string) => void;
}

export function AccountSignIn(_: AccountSignInProps) {
  return null;
}

/** Only the dialog's frame, so that opening it never leaves the chat without a way back. */
export function SettingsDialog({ close }: { close: () => void }) {
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    closeButton.current?.focus();
    return () => before?.focus?.();
  }, []);
  return (
    <div
      className="modal-shade"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) close();
      }}
    >
      <section
        className="modal settings"
        role="dialog"
        aria-modal="true"
        aria-labelledby="settings-title"
        onKeyDown={(event) => {
          if (event.key !== "Escape") return;
          event.preventDefault();
          event.stopPropagation();
          close();
        }}
      >
        <header>
          <h2 id="settings-title">Settings</h2>
          <button ref={closeButton} type="button" className="quiet" aria-label="Close settings" onClick={close}>
            <Icon name="close" />
          </button>
        </header>
      </section>
    </div>
  );
}
