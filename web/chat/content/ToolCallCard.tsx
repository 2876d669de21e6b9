// A tool call in the transcript: its kind's icon, its title with inline code, its state, and,
// once opened, what it did. The body is built only while the card is open, so a closed card
// costs nothing however large its content.

import type { ToolCallContent } from "@agentclientprotocol/sdk";
import { useMemo, useState } from "react";
import { toolDetailOf, type ChatMessage } from "../../state";
import { Icon } from "../icons";
import { useAppFields } from "../use-app-fields";
import { InlineTitle, titleText } from "./InlineTitle";
import { kindIcon } from "./tool-kinds";
import { ToolCallBody, type ToolCallParts } from "./ToolCallBody";

/** The parts of a card: its stored details, or the content read back from its text. */
function partsOf(message: ChatMessage): ToolCallParts {
  const detail = toolDetailOf(message);
  if (detail) return detail;
  try {
    const content: unknown = message.text === "" ? undefined : JSON.parse(message.text);
    return Array.isArray(content) ? { content: content as ToolCallContent[] } : {};
  } catch {
    return {};
  }
}

function OpenBody({ message }: { message: ChatMessage }) {
  const { preferences } = useAppFields("preferences");
  const parts = useMemo(() => partsOf(message), [message]);
  return <ToolCallBody parts={parts} raw={message.text} root={preferences.cwd} />;
}

export function ToolCallCard({ message, state }: { message: ChatMessage; state: string | null }) {
  const [open, setOpen] = useState(false);
  const title = message.title ?? "";
  const kind = toolDetailOf(message)?.kind;
  return (
    <details className="activity tool-call" data-kind={kind ?? "other"} onToggle={(event) => setOpen(event.currentTarget.open)}>
      <summary>
        <Icon name={kindIcon(kind)} className="tool-kind" />
        <span className="activity-title" title={titleText(title)}>
          <InlineTitle title={title} />
        </span>{" "}
        {state !== null && <span className="activity-state">{state}</span>}
      </summary>
      {open && <OpenBody message={message} />}
    </details>
  );
}
