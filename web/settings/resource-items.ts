// The MCP servers and scheduled jobs pages without their views: the two kinds, how a list is
// taken from an answer, the search, what each item shows, and the bodies and paths of changes.

import { fieldText, firstFieldText, recordsOf, type EngineRecord } from "./engine-fields";
import { pathSegment } from "./workspace-request";

export type ResourceKind = "mcp" | "cron";

export const resourceKinds: Record<ResourceKind, { label: string; path: string; noun: string; icon: string }> = {
  mcp: { label: "MCP servers", path: "/api/mcp/servers", noun: "server", icon: "⌘" },
  cron: { label: "scheduled jobs", path: "/api/cron/jobs", noun: "job", icon: "◷" },
};

/** The items of a list answer: the answer itself when it is a list, else its `servers` or `jobs` list. */
export function listItems(answer: unknown): EngineRecord[] {
  if (Array.isArray(answer)) return recordsOf(answer);
  if (typeof answer !== "object" || answer === null) return [];
  const { servers, jobs } = answer as { servers?: unknown; jobs?: unknown };
  if (Array.isArray(servers)) return recordsOf(servers);
  if (Array.isArray(jobs)) return recordsOf(jobs);
  return [];
}

/** Whether the item's JSON text, keys included, holds the search text, letter case ignored. */
export function matchesSearch(item: EngineRecord, search: string): boolean {
  return JSON.stringify(item).toLowerCase().includes(search.toLowerCase());
}

export const itemHeading = (item: EngineRecord) => firstFieldText(item, ["name", "title", "id"]);

export const itemSummary = (item: EngineRecord) =>
  firstFieldText(item, ["description", "prompt", "command", "url"]) || "Configured in your Corvane profile";

/** A job's schedule: a text as it is, any other value as its JSON text. */
function scheduleText(job: EngineRecord): string {
  const schedule = job.schedule;
  if (typeof schedule === "string") return schedule;
  return schedule === undefined ? "" : JSON.stringify(schedule);
}

export const jobLine = (job: EngineRecord) => `${scheduleText(job)} · ${job.enabled === false ? "Paused" : "Scheduled"}`;

const jobNeedsResume = (job: EngineRecord) => job.enabled === false || job.state === "paused";

/** The change a job's button makes: its path and label. */
export function jobAction(job: EngineRecord): { label: string; path: string } {
  const resume = jobNeedsResume(job);
  return {
    label: resume ? "Resume" : "Pause",
    path: `/api/cron/jobs/${pathSegment(fieldText(job, "id"))}/${resume ? "resume" : "pause"}`,
  };
}

/** A server's toggle: its path and the JSON body that turns it the other way. */
export function serverToggle(server: EngineRecord): { path: string; body: string } {
  const name = fieldText(server, "name");
  return {
    path: `/api/mcp/servers/${pathSegment(name)}/enabled`,
    body: JSON.stringify({ name, enabled: !server.enabled }),
  };
}

export type ConnectionType = "url" | "command";

export interface AddForm {
  name: string;
  /** The prompt, the server URL or the command. */
  main: string;
  schedule: string;
  deliver: string;
  token: string;
  connection: ConnectionType;
  args: string;
}

export const initialAddForm: AddForm = {
  name: "",
  main: "",
  schedule: "0 9 * * *",
  deliver: "local",
  token: "",
  connection: "url",
  args: "",
};

/** The add form after a successful add: schedule, deliver and the connection type stay. */
export const afterAdd = (form: AddForm): AddForm => ({ ...form, name: "", main: "", token: "", args: "" });

/** The JSON body of an add. */
export function addBody(kind: ResourceKind, form: AddForm): string {
  if (kind === "cron") {
    return JSON.stringify({ name: form.name, prompt: form.main, schedule: form.schedule, deliver: form.deliver });
  }
  if (form.connection === "command") {
    const args = form.args
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "");
    return JSON.stringify({ name: form.name, command: form.main, args });
  }
  const token = form.token.trim();
  return JSON.stringify({ name: form.name, url: form.main, ...(token ? { auth: "header", bearer_token: token } : {}) });
}
