// The agent's slash commands, offered while the composer holds "/" and the start of a name.
// The text area keeps the focus and names the highlighted command as its active descendant;
// arrows move, Enter or Tab complete, Escape closes, and a click completes too.

import type { AvailableCommand } from "@agentclientprotocol/sdk";
import { useId, useState, type KeyboardEvent } from "react";
import { visibleControls } from "./chat-texts";
import { completedDraft, matchingCommands, typedCommand } from "./slash-commands";

export interface SlashMenuState {
  open: boolean;
  listId: string;
  activeId: string | undefined;
  /** Handles a key of the text area; true when the menu took it. */
  onKey: (event: KeyboardEvent<HTMLTextAreaElement>) => boolean;
  menu: React.ReactNode;
}

export function useSlashMenu(
  draft: string,
  commands: readonly AvailableCommand[],
  setDraft: (text: string) => void,
): SlashMenuState {
  const listId = useId();
  const [highlight, setHighlight] = useState(0);
  // The draft the menu was closed on with Escape; it opens again once the draft changes.
  const [closedOn, setClosedOn] = useState<string | null>(null);
  const typed = typedCommand(draft);
  const matches = typed === undefined ? [] : matchingCommands(commands, typed);
  const open = matches.length > 0 && closedOn !== draft;
  const active = Math.min(highlight, matches.length - 1);

  const complete = (command: AvailableCommand) => {
    setHighlight(0);
    setDraft(completedDraft(command));
  };

  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>): boolean => {
    if (!open || event.nativeEvent.isComposing) return false;
    switch (event.key) {
      case "ArrowDown":
      case "ArrowUp": {
        const step = event.key === "ArrowDown" ? 1 : -1;
        setHighlight((active + step + matches.length) % matches.length);
        break;
      }
      case "Enter":
      case "Tab":
        if (event.shiftKey) return false;
        complete(matches[active]);
        break;
      case "Escape":
        setClosedOn(draft);
        break;
      default:
        return false;
    }
    event.preventDefault();
    event.stopPropagation();
    return true;
  };

  const optionId = (index: number) => `${listId}-${index}`;
  const menu = open ? (
    <div className="slash-menu" role="listbox" id={listId} aria-label="Commands">
      {matches.map((command, index) => (
        <div
          key={`${index}:${command.name}`}
          id={optionId(index)}
          role="option"
          aria-selected={index === active}
          className={`slash-option${index === active ? " highlighted" : ""}`}
          // The text area keeps the focus.
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => complete(command)}
        >
          <span className="slash-name">/{visibleControls(command.name)}</span>
          {command.input?.hint && <span className="slash-hint">{visibleControls(command.input.hint)}</span>}
          <small className="slash-description">{visibleControls(command.description)}</small>
        </div>
      ))}
    </div>
  ) : null;
  return { open, listId, activeId: open ? optionId(active) : undefined, onKey, menu };
}
