import { useStore } from "@nanostores/react";
import { Icon } from "../chat/icons";
import { appearanceChoices, appearanceStore, chooseAppearance } from "./appearance";

export function AppearancePicker() {
  const current = useStore(appearanceStore);
  return (
    <div className="appearance-picker" role="group" aria-label="Appearance">
      {appearanceChoices.map(({ value, icon, label }) => (
        <button
          key={value}
          type="button"
          aria-label={`${label} appearance`}
          title={label}
          aria-pressed={current === value}
          onClick={() => chooseAppearance(value)}
        >
          <Icon name={icon} />
        </button>
      ))}
    </div>
  );
}
