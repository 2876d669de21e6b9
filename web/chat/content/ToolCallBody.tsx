// What a tool call did, as a person reads it: the command it ran, its content (text, file
// changes, images, links, resources) and the places it touched, with the exact JSON one click
// away under "Raw".

import type { ToolCallContent, ToolCallLocation } from "@agentclientprotocol/sdk";
import { useState } from "react";
import { isPlainObject } from "../../state/session-settings";
import { visibleControls } from "../chat-texts";
import { CodeText, ContentBlockView } from "./ContentBlockView";
import { DiffView } from "./DiffView";
import { locationText, workspacePath } from "./workspace-paths";

export const TERMINAL_TEXT = "Terminal output stays with the agent: this client offers no terminals.";
const NO_DETAILS_TEXT = "No additional details.";

export interface ToolCallParts {
  kind?: string;
  content?: readonly ToolCallContent[];
  locations?: readonly ToolCallLocation[];
  rawInput?: unknown;
}

/** The command an execute call ran, from its input: a text, or a list of words. */
function commandOf(kind: string | undefined, rawInput: unknown): string | undefined {
  if (kind !== "execute" || !isPlainObject(rawInput)) return undefined;
  const { command } = rawInput;
  if (typeof command === "string" && command.trim() !== "") return command;
  if (Array.isArray(command) && command.length > 0 && command.every((word) => typeof word === "string")) return command.join(" ");
  return undefined;
}

function ContentItem({ item, root }: { item: ToolCallContent; root: string | null | undefined }) {
  switch (item.type) {
    case "content":
      return <ContentBlockView block={item.content} />;
    case "diff":
      return <DiffView path={workspacePath(item.path, root)} oldText={item.oldText} newText={item.newText} />;
    case "terminal":
      return <p className="content-note">{TERMINAL_TEXT}</p>;
    default:
      return <p className="content-note">Content of a kind this client does not show.</p>;
  }
}

/** Content in the agent's order, or with its file changes first. */
function ordered(content: readonly ToolCallContent[], diffsFirst: boolean): readonly ToolCallContent[] {
  if (!diffsFirst) return content;
  return [...content.filter((item) => item.type === "diff"), ...content.filter((item) => item.type !== "diff")];
}

function RawJson({ json }: { json: string }) {
  const [open, setOpen] = useState(false);
  return (
    <details className="tool-raw" onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>Raw</summary>
      {open && <CodeText text={visibleControls(json)} />}
    </details>
  );
}

export interface ToolCallBodyProps {
  parts: ToolCallParts;
  /** The exact JSON "Raw" shows. */
  raw: string;
  root: string | null | undefined;
  diffsFirst?: boolean;
}

export function ToolCallBody({ parts, raw, root, diffsFirst = false }: ToolCallBodyProps) {
  const command = commandOf(parts.kind, parts.rawInput);
  const content = ordered(parts.content ?? [], diffsFirst);
  const locations = parts.locations ?? [];
  const empty = command === undefined && content.length === 0 && locations.length === 0;
  return (
    <div className="tool-body">
      {command !== undefined && (
        <pre className="tool-command">
          <code>{visibleControls(command)}</code>
        </pre>
      )}
      {content.map((item, index) => (
        <div key={index} className="tool-content">
          <ContentItem item={item} root={root} />
        </div>
      ))}
      {locations.length > 0 && (
        <ul className="tool-locations" aria-label="Locations">
          {locations.map((location, index) => (
            <li key={index}>{visibleControls(locationText(location.path, location.line, root))}</li>
          ))}
        </ul>
      )}
      {empty && <p className="content-note">{NO_DETAILS_TEXT}</p>}
      {raw !== "" && <RawJson json={raw} />}
    </div>
  );
}
