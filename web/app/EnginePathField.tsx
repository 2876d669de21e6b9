// The engine-path editor of the Connection page and the Settings dialog: a path that follows the
// saved one, or without it the first engine found, until the user types or browses; and its
// field with a Browse button. Each place keeps its own words and frame.

import { useEffect, useState } from "react";
import type { DiscoveryReport } from "../state";

export interface EnginePath {
  path: string;
  choose: (path: string) => void;
}

export function useEnginePath(saved: string, found: DiscoveryReport | undefined): EnginePath {
  const followed = () => saved || found?.engines[0]?.executable || "";
  const [path, setPath] = useState(followed);
  const [edited, setEdited] = useState(false);

  useEffect(() => {
    if (!edited && (saved || found)) setPath(followed());
    // Only a new result or a new saved value refills; an edit stops it for good.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [found, saved]);

  const choose = (chosen: string) => {
    setEdited(true);
    setPath(chosen);
  };
  return { path, choose };
}

interface EnginePathFieldProps {
  engine: EnginePath;
  id?: string;
  placeholder: string;
  /** The button's text and, where it differs, its accessible name. */
  browseText: string;
  browseLabel?: string;
  disabled: boolean;
  /** The field stays open while the rest is off (in the Settings dialog, where a lock is short). */
  alwaysEditable?: boolean;
  /** Asks for a file; null when none was chosen. */
  pick: () => Promise<string | null>;
  run: (action: () => Promise<void>) => unknown;
}

/** The input and its Browse button; the caller gives the label around them. */
export function EnginePathField({ engine, id, placeholder, browseText, browseLabel, disabled, alwaysEditable, pick, run }: EnginePathFieldProps) {
  const browse = () =>
    run(async () => {
      const chosen = await pick();
      if (chosen !== null) engine.choose(chosen);
    });
  return (
    <>
      <input
        id={id}
        type="text"
        disabled={disabled && !alwaysEditable}
        placeholder={placeholder}
        spellCheck={false}
        value={engine.path}
        onChange={(event) => engine.choose(event.target.value)}
      />
      <button type="button" className="control" aria-label={browseLabel} disabled={disabled} onClick={() => void browse()}>
        {browseText}
      </button>
    </>
  );
}
