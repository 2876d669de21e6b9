// The overview's three status cards: the connection, the model provider, and where the window
// stays at hand.

import { useStore } from "@nanostores/react";
import { Icon } from "../chat/icons";
import { useAppFields } from "../chat/use-app-fields";
import { companionStore } from "../state";

interface StatusCardsProps {
  ready: boolean;
  agentLabel: string | undefined;
  providers: () => void;
  openQuickChat: () => void;
  manageConnection: () => void;
}

export function StatusCards({ ready, agentLabel, providers, openQuickChat, manageConnection }: StatusCardsProps) {
  const { settings } = useAppFields("settings");
  const { trayAvailable } = useStore(companionStore);
  const model = settings.model;
  const currentModel = model?.options.find((option) => option.id === model.current);
  const cards = [
    {
      icon: "link",
      eyebrow: "CONNECTION",
      heading: "This computer",
      text: ready
        ? agentLabel
          ? `Connected to ${agentLabel} over native ACP`
          : "Connected over native ACP"
        : (agentLabel ?? "Local engine"),
      button: "Manage connection",
      action: manageConnection,
    },
    {
      icon: "cpu",
      eyebrow: "AI ACCESS",
      heading: currentModel?.label ?? "Connect a provider",
      text: "Uses the same credentials as the CLI.",
      button: "AI providers",
      action: providers,
    },
    {
      icon: "sparkle",
      eyebrow: "ALWAYS WITHIN REACH",
      heading: trayAvailable ? "Available in your tray" : "Desktop window",
      text: trayAvailable
        ? "Open Quick Chat or return to the dashboard from the Corvane icon."
        : "Keep this window minimized to leave Corvane running.",
      button: "Open Quick Chat",
      action: openQuickChat,
    },
  ] as const;

  return (
    <div className="status-grid">
      {cards.map((card) => (
        <article key={card.eyebrow} className="status-card">
          <span className="card-icon">
            <Icon name={card.icon} />
          </span>
          <div className="eyebrow">{card.eyebrow}</div>
          <h3>{card.heading}</h3>
          <p>{card.text}</p>
          <button type="button" className="text-button" onClick={card.action}>
            {card.button} <Icon name="arrow" />
          </button>
        </article>
      ))}
    </div>
  );
}
