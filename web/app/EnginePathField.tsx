// The engine-path editor of the Connection page and the Settings dialog: the path's field and
// its Browse button. Each place keeps its own words and frame.

import type { FollowedValue } from "./followed-value";

interface EnginePathFieldProps {
  engine: FollowedValue;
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
export function EnginePathField({
  engine,
  id,
  placeholder,
  browseText,
  browseLabel,
  disabled,
  alwaysEditable,
  pick,
  run,
}: EnginePathFieldProps) {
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
        value={engine.value}
        onChange={(event) => engine.choose(event.target.value)}
      />
      <button type="button" className="control" aria-label={browseLabel} disabled={disabled} onClick={() => void browse()}>
        {browseText}
      </button>
    </>
  );
}
