// Which agent the client runs: the Corvane engine (found by discovery), a well-known ACP agent
// found on PATH, or any other given by its command, arguments and environment. Shared by the
// Settings dialog and the Connection page.

import { useEffect, useId, useState } from "react";
import { useAppFields } from "../chat/use-app-fields";
import { connect, findAgents, isSecretName, patchState, saveAgentChoice, type FoundAgent } from "../state";
import { choiceOf, formOf, withPick, type AgentForm, type VariableRow } from "./agent-form";

interface AgentSettingsProps {
  off: boolean;
  /** Runs the save as the view's one action; its failure lands in the view's error line. */
  run: (work: () => Promise<unknown>) => Promise<void>;
}

function VariableRows({ rows, set, off }: { rows: VariableRow[]; set: (rows: VariableRow[]) => void; off: boolean }) {
  const change = (index: number, patch: Partial<VariableRow>) =>
    set(rows.map((row, at) => (at === index ? { ...row, ...patch } : row)));
  return (
    <fieldset className="agent-variables">
      <legend>Environment variables</legend>
      {rows.map((row, index) => {
        const secret = row.secret || isSecretName(row.name);
        return (
          <div className="field-row agent-variable" key={index}>
            <input
              aria-label="Variable name"
              placeholder="NAME"
              spellCheck={false}
              disabled={off}
              value={row.name}
              onChange={(event) => change(index, { name: event.target.value })}
            />
            <input
              aria-label={`Value of ${row.name || "the variable"}`}
              type={secret ? "password" : "text"}
              autoComplete="off"
              spellCheck={false}
              disabled={off}
              placeholder={secret && row.kept ? "Kept in the secret store" : "value"}
              value={row.value}
              onChange={(event) => change(index, { value: event.target.value })}
            />
            <label className="checkbox-row">
              <input
                type="checkbox"
                checked={secret}
                disabled={off || isSecretName(row.name)}
                onChange={(event) => change(index, { secret: event.target.checked })}
              />
              <span>Secret</span>
            </label>
            <button type="button" className="quiet" disabled={off} onClick={() => set(rows.filter((_, at) => at !== index))}>
              Remove
            </button>
          </div>
        );
      })}
      <button
        type="button"
        className="control"
        disabled={off}
        onClick={() => set([...rows, { name: "", value: "", secret: false, kept: false }])}
      >
        Add variable
      </button>
    </fieldset>
  );
}

export function AgentSettings({ off, run }: AgentSettingsProps) {
  const { agentChoice, preferences } = useAppFields("agentChoice", "preferences");
  const [found, setFound] = useState<FoundAgent[]>([]);
  const [form, setForm] = useState<AgentForm>(() => formOf(agentChoice, []));
  const [edited, setEdited] = useState(false);
  const id = useId();

  useEffect(() => {
    let live = true;
    findAgents()
      .then((list) => live && setFound(list))
      .catch(() => {});
    return () => {
      live = false;
    };
  }, []);
  // Until the user edits it, the form follows the saved choice; once saved, it shows the choice
  // as kept (the end of an edit refills it even when the saved choice came in first).
  useEffect(() => {
    if (!edited) setForm(formOf(agentChoice, found));
  }, [agentChoice, found, edited]);

  const update = (next: AgentForm) => {
    setEdited(true);
    setForm(next);
  };

  const save = () =>
    run(async () => {
      const notice = await saveAgentChoice(choiceOf(form));
      setEdited(false);
      if (preferences.cwd) await connect();
      if (notice !== null) patchState({ notice });
    });

  const other = form.pick !== "corvane";
  return (
    <div className="agent-settings">
      <fieldset className="agent-pick" disabled={off}>
        <legend>Agent</legend>
        {[
          { value: "corvane", label: "Corvane engine" },
          ...found.map((agent) => ({ value: `found:${agent.id}`, label: agent.name })),
          { value: "custom", label: "Another ACP agent" },
        ].map((option) => (
          <label className="checkbox-row" key={option.value}>
            <input
              type="radio"
              name={`${id}-pick`}
              value={option.value}
              checked={form.pick === option.value}
              onChange={() => update(withPick(form, option.value, found))}
            />
            <span>{option.label}</span>
          </label>
        ))}
      </fieldset>
      {other && (
        <>
          <label htmlFor={`${id}-name`}>Name</label>
          <input
            id={`${id}-name`}
            disabled={off}
            placeholder="How the pages name it"
            value={form.name}
            onChange={(event) => update({ ...form, name: event.target.value })}
          />
          <label htmlFor={`${id}-command`}>Command</label>
          <input
            id={`${id}-command`}
            disabled={off}
            spellCheck={false}
            placeholder="A program on PATH, or its full path"
            value={form.command}
            onChange={(event) => update({ ...form, command: event.target.value })}
          />
          <label htmlFor={`${id}-args`}>
            Arguments <span className="muted">(one per line)</span>
          </label>
          <textarea
            id={`${id}-args`}
            disabled={off}
            spellCheck={false}
            rows={3}
            value={form.args}
            onChange={(event) => update({ ...form, args: event.target.value })}
          />
        </>
      )}
      <VariableRows rows={form.variables} set={(variables) => update({ ...form, variables })} off={off} />
      <p className="muted">
        Values of secret variables (names ending in KEY, TOKEN or SECRET, or marked secret) are kept in the desktop’s secret
        store, never in a file.
      </p>
      <button
        type="button"
        className="primary"
        disabled={off || (other && form.command.trim() === "")}
        onClick={() => void save()}
      >
        Save agent and reconnect
      </button>
    </div>
  );
}
