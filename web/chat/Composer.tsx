// The message box with the model, effort and mode controls and the send or stop button.

import { useStore } from "@nanostores/react";
import type { KeyboardEvent, RefObject } from "react";
import { applySetting, cancelPrompt, composerDraft, extrasOfSession, sessionExtrasStore } from "../state";
import { ContextMeter } from "./ContextMeter";
import { Icon } from "./icons";
import { ModelPicker } from "./ModelPicker";
import { MoreOptions } from "./MoreOptions";
import { PlanPanel } from "./PlanPanel";
import { useSlashMenu } from "./SlashMenu";
import { useAppFields } from "./use-app-fields";

export interface ComposerProps {
  canAct: boolean;
  send: () => void;
  textArea: RefObject<HTMLTextAreaElement | null>;
}

export function Composer({ canAct, send, textArea }: ComposerProps) {
  const { status, settings, busy, changing, sessionId } = useAppFields("status", "settings", "busy", "changing", "sessionId");
  const draft = useStore(composerDraft);
  const { commands } = extrasOfSession(useStore(sessionExtrasStore), sessionId);
  const slash = useSlashMenu(draft, commands, (text) => composerDraft.set(text));

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (slash.onKey(event)) return;
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    // Never a line break, even when nothing can be sent right now.
    event.preventDefault();
    send();
  };

  return (
    <section className="composer-area">
      <PlanPanel />
      <div className="composer">
        {slash.menu}
        <textarea
          ref={textArea}
          rows={3}
          aria-label="Message Corvane"
          placeholder={status === "ready" ? "Ask Corvane anything…" : "Connect Corvane to start a conversation…"}
          value={draft}
          onChange={(event) => composerDraft.set(event.target.value)}
          onKeyDown={onKeyDown}
          aria-autocomplete={commands.length > 0 ? "list" : undefined}
          aria-expanded={commands.length > 0 ? slash.open : undefined}
          aria-controls={slash.open ? slash.listId : undefined}
          aria-activedescendant={slash.activeId}
        />
        <div className="composer-toolbar">
          <div className="composer-controls">
            <ModelPicker setting={settings.model} disabled={!canAct} onPick={(id) => void applySetting("model", id)} />
            {settings.effort && (
              <ModelPicker
                label="Reasoning effort"
                setting={settings.effort}
                disabled={!canAct}
                onPick={(id) => void applySetting("effort", id)}
              />
            )}
            {settings.mode && (
              <select
                className="control mode"
                aria-label="Edit permissions"
                disabled={!canAct}
                value={settings.mode.current}
                onChange={(event) => void applySetting("mode", event.target.value)}
              >
                {settings.mode.options.map((option, index) => (
                  <option key={`${index}:${option.id}`} value={option.id}>
                    {option.label}
                  </option>
                ))}
              </select>
            )}
            {settings.more && <MoreOptions options={settings.more} disabled={!canAct} />}
          </div>
          <div className="composer-actions">
            <ContextMeter />
            {busy ? (
              <button type="button" className="stop" onClick={() => void cancelPrompt()}>
                <Icon name="stop" />
                Stop
              </button>
            ) : (
              <button
                type="button"
                className="send primary"
                aria-label="Send message"
                disabled={!canAct || !/\S/.test(draft)}
                onClick={send}
              >
                <Icon name="send" />
              </button>
            )}
          </div>
        </div>
      </div>
      <p className="composer-hint">
        {changing ? "Applying settings…" : "Enter to send · Shift + Enter for a new line"}
        <span>Check important results.</span>
      </p>
    </section>
  );
}
