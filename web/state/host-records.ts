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

export type CompanionView = "dashboard" | "quick";

export interface CompanionInfo {
  view: CompanionView;
  trayAvailable: boolean;
}
