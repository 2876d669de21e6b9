// A link whose address comes from the engine. The page never follows it itself: a click hands
// the address to the opener (the host opens web links only and refuses the rest with its text),
// and only a web address is put into the element at all.

import type { MouseEvent, ReactNode } from "react";
import { describeError } from "./describe-error";
import type { LinkOpener } from "./workspace-request";

function webAddress(url: string): string | undefined {
  try {
    const { protocol } = new URL(url);
    return protocol === "https:" || protocol === "http:" ? url : undefined;
  } catch {
    return undefined;
  }
}

export interface EngineLinkProps {
  url: string;
  openLink?: LinkOpener;
  /** Shows the opener's failure text. */
  onFailure: (text: string) => void;
  children: ReactNode;
}

export function EngineLink({ url, openLink, onFailure, children }: EngineLinkProps) {
  const open = (event: MouseEvent) => {
    if (!openLink) return;
    event.preventDefault();
    openLink(url).catch((failure: unknown) => onFailure(describeError(failure)));
  };
  return (
    <a
      href={webAddress(url)}
      target="_blank"
      rel="noreferrer"
      onClick={open}
      // A middle click would otherwise try to open a new view.
      onAuxClick={(event) => event.preventDefault()}
    >
      {children}
    </a>
  );
}
