// The agent's config options that no picker of their own shows, in a "More options" menu: each
// by its name with its description, a select as a list of its values (in their groups), a
// boolean as a switch. A change goes to the agent, queued behind the other setting changes.
// While the chat cannot act the controls are only marked disabled and ignore what they are
// asked: a natively disabled control would drop the focus to the page.

import { useEffect, useId, useRef, useState } from "react";
import { applyConfigOption, type ChoiceOption, type MoreOption } from "../state";
import { visibleControls } from "./chat-texts";
import { Icon } from "./icons";

/** The values of a select in their groups, each group once, in the agent's order. */
function groupedValues(options: readonly ChoiceOption[]): { group?: string; options: ChoiceOption[] }[] {
  const groups: { group?: string; options: ChoiceOption[] }[] = [];
  for (const option of options) {
    const last = groups.at(-1);
    if (last && last.group === option.group) last.options.push(option);
    else groups.push({ group: option.group, options: [option] });
  }
  return groups;
}

function SelectOption({ option, disabled }: { option: Extract<MoreOption, { type: "select" }>; disabled: boolean }) {
  const id = useId();
  return (
    <div className="more-option">
      <label htmlFor={id}>{visibleControls(option.name)}</label>
      <select
        id={id}
        className="control"
        aria-disabled={disabled}
        value={option.current}
        onChange={(event) => {
          if (!disabled) void applyConfigOption(option.configId, event.target.value);
        }}
      >
        {groupedValues(option.options).map((group, index) => {
          const values = group.options.map((value, valueIndex) => (
            <option key={`${valueIndex}:${value.id}`} value={value.id} title={value.detail}>
              {visibleControls(value.label)}
            </option>
          ));
          return group.group === undefined ? (
            values
          ) : (
            <optgroup key={index} label={visibleControls(group.group)}>
              {values}
            </optgroup>
          );
        })}
      </select>
      {option.description && <small>{visibleControls(option.description)}</small>}
    </div>
  );
}

function SwitchOption({ option, disabled }: { option: Extract<MoreOption, { type: "boolean" }>; disabled: boolean }) {
  return (
    <div className="more-option">
      <button
        type="button"
        role="switch"
        aria-checked={option.current}
        className="more-switch"
        aria-disabled={disabled}
        onClick={() => {
          if (!disabled) void applyConfigOption(option.configId, !option.current);
        }}
      >
        <span className="switch-track" aria-hidden="true">
          <span className="switch-thumb" />
        </span>
        {visibleControls(option.name)}
      </button>
      {option.description && <small>{visibleControls(option.description)}</small>}
    </div>
  );
}

export function MoreOptions({ options, disabled }: { options: readonly MoreOption[]; disabled: boolean }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panelId = useId();

  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  return (
    <div
      className="more-options"
      ref={root}
      onKeyDown={(event) => {
        if (event.key !== "Escape" || !open) return;
        event.preventDefault();
        event.stopPropagation();
        setOpen(false);
        button.current?.focus();
      }}
    >
      <button
        ref={button}
        type="button"
        className="control"
        aria-expanded={open}
        aria-controls={panelId}
        onClick={() => setOpen((shown) => !shown)}
      >
        More options
        <Icon name="chevron" />
      </button>
      {open && (
        <div className="more-options-menu" id={panelId} role="group" aria-label="More options">
          {options.map((option, index) =>
            option.type === "boolean" ? (
              <SwitchOption key={`${index}:${option.configId}`} option={option} disabled={disabled} />
            ) : (
              <SelectOption key={`${index}:${option.configId}`} option={option} disabled={disabled} />
            ),
          )}
        </div>
      )}
    </div>
  );
}
