// The composer's searchable list box for the model or the reasoning effort. Fully usable from
// the keyboard: the search field keeps the focus and names the highlighted option as its
// active descendant, so the options themselves stay out of the tab order.

import { useEffect, useId, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import type { SettingChoice } from "../state";
import { Icon } from "./icons";
import { ModelOptions } from "./ModelOptions";
import { filterOptions, MODEL_LABEL, NO_MATCH_TEXT, pickerTexts, steppedHighlight } from "./picker-logic";
import { useMenuOffset } from "./use-menu-offset";

export interface ModelPickerProps {
  setting: SettingChoice | undefined;
  disabled: boolean;
  onPick: (id: string) => void;
  label?: string;
}

/** Scrolls the list just enough to show the option, and not at all when it is visible. */
function revealOption(list: HTMLElement, option: HTMLElement): void {
  const listBox = list.getBoundingClientRect();
  const optionBox = option.getBoundingClientRect();
  if (optionBox.top < listBox.top) list.scrollTop -= listBox.top - optionBox.top;
  else if (optionBox.bottom > listBox.bottom) list.scrollTop += optionBox.bottom - listBox.bottom;
}

export function ModelPicker({ setting, disabled, onPick, label = MODEL_LABEL }: ModelPickerProps) {
  const texts = pickerTexts(label, setting?.configId !== undefined);
  const listId = useId();
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState("");
  const [highlight, setHighlight] = useState(0);
  // Bumped whenever the highlighted option must be brought into view after the next render.
  const [revealRequest, setRevealRequest] = useState(0);
  // Set by a pick until the button loses the focus. The change then applies with the chat
  // locked; a natively disabled button would drop the focus to the page, so meanwhile it is
  // only marked disabled and ignores what it is asked.
  const [keepFocus, setKeepFocus] = useState(false);

  const rootRef = useRef<HTMLDivElement>(null);
  const buttonRef = useRef<HTMLButtonElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLDivElement>(null);

  const options = setting?.options ?? [];
  const current = options.find((option) => option.id === setting?.current);
  const filtered = filterOptions(options, search);
  const count = filtered.length;
  const activeIndex = Math.min(highlight, count - 1);
  const locked = disabled || options.length === 0;

  const latest = useRef({ filtered, current: setting?.current });
  latest.current = { filtered, current: setting?.current };

  // One document listener per picker: a press outside closes the menu (and so opening the other
  // picker closes this one).
  useEffect(() => {
    const onPointerDown = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, []);

  useEffect(() => {
    if (locked) setOpen(false);
  }, [locked]);

  useEffect(() => {
    if (!open) return;
    inputRef.current?.focus({ preventScroll: true });
    // After the list has its final layout, start on the current option.
    const frame = requestAnimationFrame(() => {
      const index = latest.current.filtered.findIndex((option) => option.id === latest.current.current);
      setHighlight(Math.max(0, index));
      setRevealRequest((request) => request + 1);
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);

  const offset = useMenuOffset(open, rootRef, menuRef);

  useLayoutEffect(() => {
    if (revealRequest === 0 || !listRef.current) return;
    const option = listRef.current.querySelector<HTMLElement>(`[data-index="${Math.min(highlight, count - 1)}"]`);
    if (option) revealOption(listRef.current, option);
    // Only an explicit request moves the list; a highlight change by typing does not.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- it reads the highlight of that moment
  }, [revealRequest]);

  const openFresh = () => {
    setSearch("");
    setHighlight(0);
  };

  const pick = (id: string) => {
    setOpen(false);
    setKeepFocus(true);
    buttonRef.current?.focus();
    if (id !== setting?.current) onPick(id);
  };

  const onButtonKeyDown = (event: KeyboardEvent<HTMLButtonElement>) => {
    if (locked || (event.key !== "ArrowDown" && event.key !== "ArrowUp")) return;
    event.preventDefault();
    setSearch("");
    setOpen(true);
  };

  const onSearchKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === "Escape") {
      // Consumed here, so the chat's own Escape rules never see it.
      event.preventDefault();
      event.stopPropagation();
      setOpen(false);
      buttonRef.current?.focus();
      return;
    }
    if (event.key === "Enter") {
      event.preventDefault();
      if (count > 0) pick(filtered[activeIndex].id);
      return;
    }
    const next = steppedHighlight(event.key, highlight, count);
    if (next === undefined) return;
    event.preventDefault();
    setHighlight(next);
    setRevealRequest((request) => request + 1);
  };

  return (
    <div
      className="model-picker"
      ref={rootRef}
      onBlur={(event) => {
        if (!rootRef.current?.contains(event.relatedTarget as Node | null)) setOpen(false);
      }}
    >
      <button
        ref={buttonRef}
        type="button"
        className="control model-button"
        disabled={locked && !keepFocus}
        aria-disabled={locked && keepFocus ? true : undefined}
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={texts.buttonLabel(current)}
        title={current?.label}
        onClick={() => {
          if (locked) return;
          openFresh();
          setOpen((wasOpen) => !wasOpen);
        }}
        onKeyDown={onButtonKeyDown}
        onBlur={() => setKeepFocus(false)}
      >
        <span>{texts.buttonText(current)}</span>
        <Icon name="chevron" />
      </button>
      {open && (
        <div className="model-menu" ref={menuRef} style={{ left: offset }}>
          <input
            ref={inputRef}
            role="combobox"
            aria-expanded="true"
            aria-controls={listId}
            aria-activedescendant={count > 0 ? `${listId}-${activeIndex}` : undefined}
            aria-label={texts.searchLabel}
            placeholder={texts.placeholder}
            value={search}
            onChange={(event) => {
              setSearch(event.target.value);
              setHighlight(0);
              if (listRef.current) listRef.current.scrollTop = 0;
            }}
            onKeyDown={onSearchKeyDown}
          />
          <ModelOptions
            listId={listId}
            listRef={listRef}
            label={texts.listLabel}
            options={filtered}
            current={setting?.current}
            named={setting?.configId !== undefined}
            highlight={highlight}
            secondLine={texts.secondLine}
            pick={pick}
          />
          {count === 0 && <p className="muted">{NO_MATCH_TEXT}</p>}
        </div>
      )}
    </div>
  );
}
