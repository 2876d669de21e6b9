// The agent's plan for the turn, above the composer: each entry with its status and priority.
// Each plan the agent sends replaces the one before; a new conversation starts without one.

import { useStore } from "@nanostores/react";
import type { PlanEntry } from "@agentclientprotocol/sdk";
import { extrasOfSession, sessionExtrasStore } from "../state";
import { InlineTitle } from "./content/InlineTitle";
import { useAppFields } from "./use-app-fields";

const PLAN_STATUS_TEXTS: Record<string, string> = { pending: "Pending", in_progress: "In progress", completed: "Completed" };
const PLAN_PRIORITY_TEXTS: Record<string, string> = { high: "High priority", medium: "Medium priority", low: "Low priority" };

// A plan longer than this shows its first entries and says how many it leaves out.
const PLAN_ENTRIES_SHOWN = 200;

function Entry({ entry }: { entry: PlanEntry }) {
  const status = PLAN_STATUS_TEXTS[entry.status] ?? "Pending";
  return (
    <li className={`plan-entry plan-${Object.hasOwn(PLAN_STATUS_TEXTS, entry.status) ? entry.status : "pending"}`}>
      <span className="plan-status">{status}</span>
      <span className="plan-content">
        <InlineTitle title={entry.content} />
      </span>
      <span className="plan-priority">{PLAN_PRIORITY_TEXTS[entry.priority] ?? ""}</span>
    </li>
  );
}

export function PlanPanel() {
  const { sessionId } = useAppFields("sessionId");
  const { plan } = extrasOfSession(useStore(sessionExtrasStore), sessionId);
  if (!plan || plan.length === 0) return null;
  const done = plan.filter((entry) => entry.status === "completed").length;
  const left = plan.length - PLAN_ENTRIES_SHOWN;
  return (
    <details className="plan-panel" open>
      <summary>
        Plan <span className="plan-progress">{`${done} of ${plan.length} done`}</span>
      </summary>
      <ol className="plan-entries">
        {plan.slice(0, PLAN_ENTRIES_SHOWN).map((entry, index) => (
          <Entry key={index} entry={entry} />
        ))}
      </ol>
      {left > 0 && <p className="content-note">{left} more entries are not shown.</p>}
    </details>
  );
}
