// The model picker's list box: each option with its mark when chosen, its second line, and
// whether the engine offers it now. The search field keeps the focus, so no option takes it.

import type { RefObject } from "react";
import type { ChoiceOption } from "../state";
import { Icon } from "./icons";
import type { PickerTexts } from "./picker-logic";

interface ModelOptionsProps {
  listId: string;
  listRef: RefObject<HTMLDivElement | null>;
  label: string;
  options: ChoiceOption[];
  current: string | undefined;
  /** Options named by the engine show their label as the title, others their id. */
  named: boolean;
  highlight: number;
  secondLine: PickerTexts["secondLine"];
  pick: (id: string) => void;
}

export function ModelOptions({
  listId,
  listRef,
  label,
  options,
  current,
  named,
  highlight,
  secondLine,
  pick,
}: ModelOptionsProps) {
  return (
    <div className="model-results" role="listbox" id={listId} aria-label={label} ref={listRef}>
      {options.map((option, index) => {
        const chosen = option.id === current;
        return (
          <button
            key={`${index}:${option.id}`}
            type="button"
            tabIndex={-1}
            role="option"
            aria-selected={chosen}
            id={`${listId}-${index}`}
            data-index={index}
            className={["model-option", index === highlight && "highlighted", option.available === false && "unavailable"]
              .filter(Boolean)
              .join(" ")}
            title={named ? option.label : option.id}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => pick(option.id)}
          >
            <span>{chosen && <Icon name="check" />}</span>
            <span>
              {option.label}
              {option.available === false && <em className="unavailable-mark"> · Unavailable</em>}
              <small>{secondLine(option)}</small>
            </span>
          </button>
        );
      })}
    </div>
  );
}
