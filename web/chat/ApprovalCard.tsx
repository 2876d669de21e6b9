// A permission request: the tool's title, its details, and one button per answer option. A
// button looks as its option's kind says, whatever the option is called: a rejection is a
// quiet control, an approval a primary button, and a name that does not say what the kind
// does ("Deny" on an approval) is followed by the kind's own text. Names and titles are cut to one line (the whole
// text in the tooltip) with their bidirectional controls shown, so no request can fake
// another answer or a longer card.

import { memo, useState } from "react";
import { answerPermission, type PendingApproval } from "../state";
import { visibleControls } from "./chat-texts";
import { InlineTitle, titleText } from "./content/InlineTitle";
import { kindIcon } from "./content/tool-kinds";
import { ToolCallBody } from "./content/ToolCallBody";
import { Icon } from "./icons";
import { useAppFields } from "./use-app-fields";

export const NO_TOOL_TITLE = "Corvane wants to use a tool.";

const KIND_TEXTS: Record<string, string> = {
  allow_once: "Allow once",
  allow_always: "Allow always",
  reject_once: "Reject once",
  reject_always: "Reject always",
};

function kindText(kind: string): string {
  return KIND_TEXTS[kind] ?? (kind.startsWith("reject") ? "Reject" : "Allow");
}

interface OptionLabel {
  /** The option's name as shown, or the kind's text when it has none. */
  name: string;
  /** The kind's text where the name does not already say it. */
  kind: string | null;
}

/** Whether NAME says what KIND does: its verb and not the opposite one, and "always" for a lasting answer. */
function saysKind(name: string, kind: string): boolean {
  const words = name.toLowerCase();
  const [verb, opposite] = kind.startsWith("reject") ? ["reject", "allow"] : ["allow", "reject"];
  return words.includes(verb) && !words.includes(opposite) && (!kind.endsWith("always") || words.includes("always"));
}

function optionLabel(name: string, kind: string): OptionLabel {
  const own = kindText(kind);
  const shown = visibleControls(name.trim());
  if (shown === "") return { name: own, kind: null };
  return { name: shown, kind: saysKind(shown, kind) ? null : own };
}

/** What the request would do, rendered as its tool call card is, file changes first. */
function Details({ toolCall }: { toolCall: PendingApproval["request"]["toolCall"] }) {
  const { preferences } = useAppFields("preferences");
  return (
    <ToolCallBody
      parts={{
        kind: toolCall.kind ?? undefined,
        content: toolCall.content ?? undefined,
        locations: toolCall.locations ?? undefined,
        rawInput: toolCall.rawInput,
      }}
      raw={JSON.stringify(toolCall, null, 2)}
      root={preferences.cwd}
      diffsFirst
    />
  );
}

export const ApprovalCard = memo(function ApprovalCard({ approval }: { approval: PendingApproval }) {
  const { toolCall, options } = approval.request;
  const [open, setOpen] = useState(false);
  const title = toolCall.title == null ? NO_TOOL_TITLE : toolCall.title;
  return (
    <section className="approval" role="region" aria-label="Permission required">
      <h3>Permission required</h3>
      <p className="approval-title" title={titleText(title)}>
        {toolCall.kind != null && <Icon name={kindIcon(toolCall.kind)} className="tool-kind" />}
        <InlineTitle title={title} />
      </p>
      <details onToggle={(event) => setOpen(event.currentTarget.open)}>
        <summary>Review details</summary>
        {open && <Details toolCall={toolCall} />}
      </details>
      <div className="approval-actions">
        {options.map((option) => {
          const label = optionLabel(option.name, option.kind);
          return (
            <button
              key={option.optionId}
              type="button"
              className={option.kind.startsWith("reject") ? "control" : "primary"}
              title={label.name}
              onClick={() => answerPermission(approval.id, option.optionId)}
            >
              <span className="option-name">{label.name}</span>
              {label.kind !== null && <small className="option-kind">{label.kind}</small>}
            </button>
          );
        })}
      </div>
    </section>
  );
});
