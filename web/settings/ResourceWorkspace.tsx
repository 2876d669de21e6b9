// The MCP servers and scheduled jobs pages: the list with its search, the add form, and each
// item's one change. Nothing refreshes on its own; every change reloads the list.

import { useCallback, useEffect, useState, type FormEvent } from "react";
import { BittensorCard } from "./BittensorCard";
import { describeError } from "./describe-error";
import { fieldText, type EngineRecord } from "./engine-fields";
import {
  addBody,
  afterAdd,
  initialAddForm,
  itemHeading,
  itemSummary,
  jobAction,
  jobLine,
  listItems,
  matchesSearch,
  resourceKinds,
  serverToggle,
  type AddForm,
  type ConnectionType,
  type ResourceKind,
} from "./resource-items";
import { runOperation } from "./run-operation";
import type { LinkOpener, WorkspaceRequest, WorkspaceRequestOptions } from "./workspace-request";
import { FailureLine } from "./FailureLine";

export interface ResourceWorkspaceProps {
  kind: ResourceKind;
  request: WorkspaceRequest;
  openLink?: LinkOpener;
}

export function ResourceWorkspace({ kind, request, openLink }: ResourceWorkspaceProps) {
  const { label, path, noun } = resourceKinds[kind];
  // Wrapped, so that a null answer counts as an answer.
  const [answer, setAnswer] = useState<{ items: EngineRecord[] } | null>(null);
  const [error, setError] = useState("");
  const [search, setSearch] = useState("");
  const [working, setWorking] = useState(false);
  const [formOpen, setFormOpen] = useState(false);
  const [form, setForm] = useState<AddForm>(initialAddForm);

  const reload = useCallback(async () => {
    setError("");
    try {
      setAnswer({ items: listItems(await request(path)) });
    } catch (failure) {
      setError(describeError(failure));
    }
  }, [request, path]);

  useEffect(() => {
    void reload();
  }, [reload]);

  /** One change, then the list again. */
  const change = (changePath: string, options: WorkspaceRequestOptions, then?: () => void) =>
    runOperation(setWorking, setError, async () => {
      await request(changePath, options);
      then?.();
      await reload();
    });

  const submit = (event: FormEvent) => {
    event.preventDefault();
    void change(path, { method: "POST", body: addBody(kind, form) }, () => {
      setFormOpen(false);
      setForm(afterAdd);
    });
  };

  const field = (key: keyof AddForm) => ({
    value: form[key],
    onChange: (event: { target: { value: string } }) => setForm((before) => ({ ...before, [key]: event.target.value })),
  });

  const items = answer?.items ?? [];
  const shown = items.filter((item) => matchesSearch(item, search));
  const mainLabel = kind === "cron" ? "Prompt" : form.connection === "url" ? "Server URL" : "Command";

  return (
    <>
      {kind === "mcp" && <BittensorCard request={request} openLink={openLink} onConnected={() => void reload()} />}
      <div className="toolbar">
        <input
          type="search"
          aria-label={`Search ${label}`}
          placeholder={`Search ${label}…`}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <button type="button" onClick={() => void reload()}>
          Refresh
        </button>
        <button type="button" className="primary" onClick={() => setFormOpen((open) => !open)}>
          Add {noun}
        </button>
      </div>
      {formOpen && (
        <form className="settings-panel" onSubmit={submit}>
          <label>
            Name
            <input required {...field("name")} />
          </label>
          {kind === "cron" && (
            <label>
              Schedule (cron expression)
              <input required {...field("schedule")} />
            </label>
          )}
          {kind === "mcp" && (
            <label>
              Connection type
              <select
                value={form.connection}
                onChange={(event) => setForm({ ...form, connection: event.target.value as ConnectionType })}
              >
                <option value="url">Remote server (HTTP)</option>
                <option value="command">Local command (stdio)</option>
              </select>
            </label>
          )}
          <label>
            {mainLabel}
            <textarea required {...field("main")} />
          </label>
          {kind === "cron" && (
            <label>
              Deliver results to
              <input placeholder="local, telegram, discord, slack" {...field("deliver")} />
              <small>Messaging delivery requires a configured channel and a running gateway.</small>
            </label>
          )}
          {kind === "mcp" && form.connection === "url" && (
            <label>
              Bearer token (optional)
              <input type="password" autoComplete="off" {...field("token")} />
              <small>Stored in your engine’s secret storage.</small>
            </label>
          )}
          {kind === "mcp" && form.connection === "command" && (
            <label>
              Arguments (one per line)
              <textarea {...field("args")} />
            </label>
          )}
          <button type="submit" className="primary" disabled={working}>
            Save
          </button>
        </form>
      )}
      <FailureLine text={error} />
      {!answer && !error && <p role="status">Loading…</p>}
      <div className="resource-list">
        {shown.map((item, index) => (
          <ResourceItem key={index} kind={kind} item={item} working={working} change={change} />
        ))}
      </div>
      {answer && items.length === 0 && (
        <p className="empty">
          No {label} yet. Use Add {noun} above, or run <code>corvane {kind}</code>.
        </p>
      )}
      <p className="hint">
        Changes are shared with the CLI, VS Code and desktop app using this profile. New sessions pick up tool and skill changes.
      </p>
    </>
  );
}

interface ResourceItemProps {
  kind: ResourceKind;
  item: EngineRecord;
  working: boolean;
  change: (path: string, options: WorkspaceRequestOptions) => Promise<void>;
}

function ResourceItem({ kind, item, working, change }: ResourceItemProps) {
  const heading = itemHeading(item);
  let button;
  if (kind === "cron") {
    const action = jobAction(item);
    button = (
      <button type="button" disabled={working} onClick={() => void change(action.path, { method: "POST" })}>
        {action.label}
      </button>
    );
  } else {
    const toggle = serverToggle(item);
    const shown = item.enabled ? "Enabled" : "Disabled";
    button = (
      <button
        type="button"
        disabled={working}
        // The name starts with the state it shows, then says what a press does.
        aria-label={`${shown} — ${item.enabled ? "Disable" : "Enable"} ${fieldText(item, "name")}`}
        onClick={() => void change(toggle.path, { method: "PUT", body: toggle.body })}
      >
        {shown}
      </button>
    );
  }
  return (
    <article className="resource">
      <span className="resource-icon" aria-hidden="true">
        {resourceKinds[kind].icon}
      </span>
      <div>
        <h2>{heading}</h2>
        <p>{itemSummary(item)}</p>
        {kind === "cron" && <small>{jobLine(item)}</small>}
      </div>
      {button}
    </article>
  );
}
