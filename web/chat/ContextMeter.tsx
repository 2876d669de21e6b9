// How much of the agent's context the conversation uses ("53k / 200k"), with the cost when the
// agent tells it, beside the composer's send button.

import { useStore } from "@nanostores/react";
import { extrasOfSession, sessionExtrasStore, type ContextUsage } from "../state";
import { useAppFields } from "./use-app-fields";

/** 950, 5.3k, 53k, 1.2M. */
function tokenText(tokens: number): string {
  if (!Number.isFinite(tokens) || tokens < 0) return "?";
  if (tokens < 1000) return String(Math.round(tokens));
  if (tokens < 10_000) return `${(tokens / 1000).toFixed(1).replace(/\.0$/, "")}k`;
  if (tokens < 1_000_000) return `${Math.round(tokens / 1000)}k`;
  return `${(tokens / 1_000_000).toFixed(1).replace(/\.0$/, "")}M`;
}

function costText(cost: { amount: number; currency: string }): string {
  try {
    return new Intl.NumberFormat("en-US", { style: "currency", currency: cost.currency, maximumFractionDigits: 4 }).format(
      cost.amount,
    );
  } catch {
    // Not a currency code the formatter knows.
    return `${cost.amount} ${cost.currency.slice(0, 12)}`;
  }
}

export interface MeterTexts {
  shown: string;
  label: string;
}

function meterTexts(usage: ContextUsage): MeterTexts | null {
  const cost = usage.cost ? costText(usage.cost) : undefined;
  if (usage.used !== undefined && usage.size !== undefined) {
    const shown = `${tokenText(usage.used)} / ${tokenText(usage.size)}`;
    const label = `Context used: ${tokenText(usage.used)} of ${tokenText(usage.size)} tokens${cost ? `, cost ${cost}` : ""}`;
    return { shown: cost ? `${shown} · ${cost}` : shown, label };
  }
  if (usage.turnTokens !== undefined) {
    const shown = `${tokenText(usage.turnTokens)} tokens`;
    return { shown, label: `Last turn used ${tokenText(usage.turnTokens)} tokens` };
  }
  return null;
}

export function ContextMeter() {
  const { sessionId } = useAppFields("sessionId");
  const { usage } = extrasOfSession(useStore(sessionExtrasStore), sessionId);
  const texts = usage ? meterTexts(usage) : null;
  if (!usage || !texts) return null;
  const ratio = usage.used !== undefined && usage.size ? Math.min(1, Math.max(0, usage.used / usage.size)) : undefined;
  return (
    <div
      className="context-meter"
      role={ratio === undefined ? "status" : "meter"}
      aria-label={texts.label}
      aria-valuemin={0}
      aria-valuemax={ratio === undefined ? undefined : usage.size}
      aria-valuenow={ratio === undefined ? undefined : usage.used}
      title={texts.label}
    >
      {ratio !== undefined && (
        <span className="context-meter-bar" aria-hidden="true">
          <span style={{ width: `${Math.round(ratio * 100)}%` }} />
        </span>
      )}
      <span className="context-meter-text">{texts.shown}</span>
    </div>
  );
}
