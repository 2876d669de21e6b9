// Records exchanged with the host commands and events, as the host writes them.

export interface Preferences {
  executable?: string | null;
  cwd?: string | null;
  closeToTray?: boolean | null;
}

export interface EngineLaunch {
  engineId: string;
  executable: string;
  /** The host's canonical form of the workspace folder, used in every ACP request. */
  cwd: string;
}

export interface EngineEvent {
  engineId: string;
  kind: "stdout" | "stderr" | "exit";
  data: string;
}

export interface DiscoveredEngine {
  executable: string;
  version: string;
  source: string;
}

export interface DiscoveryReport {
  /** The first one is the recommended engine. */
  engines: DiscoveredEngine[];
  suggestedWorkspace: string;
  warnings: string[];
}

/** The host's two views as it names them: the full window ("dashboard") and Quick Chat. */
export type CompanionView = "dashboard" | "quick";

export interface CompanionInfo {
  view: CompanionView;
  trayAvailable: boolean;
}

/** One environment variable of the chosen agent; a secret's value never comes back from the host. */
export interface AgentVariable {
  name: string;
  /** A plain variable's value; for a secret only when it is being set. */
  value?: string;
  secret: boolean;
  /** Secrets only: whether a value is kept (in the secret store or for this session). */
  kept?: boolean;
}

/** The agent the client runs: the Corvane engine, or another ACP agent's command. */
export interface AgentChoice {
  kind: "corvane" | "command";
  name: string;
  command: string;
  args: string[];
  env: AgentVariable[];
}

/** A well-known ACP agent found on PATH. */
export interface FoundAgent {
  id: string;
  name: string;
  command: string;
  args: string[];
}

/** What `agent_save` says of the secrets it was given. */
export interface AgentSaveResult {
  /** Secrets the store refused, kept for this session only. */
  sessionOnly: string[];
  reason: string;
}
