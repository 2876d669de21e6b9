// The front end's global stores. Only the session controller and the companion bridge change
// `appStore`, except the banner text `error`, which views set or clear through `patchState`.

import type { RequestPermissionRequest } from "@agentclientprotocol/sdk";
import { atom } from "nanostores";
import type { AgentChoice, CompanionInfo, CompanionView, DiscoveryReport, Preferences } from "./host-records";
import { EVERYTHING_OFFERED, shorten, type AgentProfile, type AuthChoice } from "./agent-profile";
import { isPlainObject, nonBlankString, type SessionSettings } from "./session-settings";

export type ConnectionStatus = "idle" | "connecting" | "ready" | "error";

export type AccountState = "unknown" | "required" | "ok";

export interface ChatMessage {
  /** The next local id as text, or "tool:" and the tool call id. */
  id: string;
  role: "user" | "assistant" | "thought" | "tool";
  text: string;
  /** "streaming" or "complete"; on a tool call the engine's status; absent on a typed prompt. */
  status?: string;
  /** Tool calls only. */
  title?: string;
  /** The last message of a turn that the user stopped. */
  stopped?: boolean;
  /** The last message of a turn that failed: what came of it may be cut short. */
  failed?: boolean;
}

/** One conversation as `session/list` sent it; the views read `sessionId`, `title` and `updatedAt`. */
export interface SessionSummary {
  sessionId: string;
  title?: string | null;
  updatedAt?: string | null;
  /** Kept by this client for an agent that cannot load it again. */
  cannotReopen?: boolean;
  [key: string]: unknown;
}

/** The agent's own sign-in, offered while it refuses to open a conversation without one. */
export interface AgentSignIn {
  methods: AuthChoice[];
  /** The method whose `authenticate` is running. */
  pending?: string;
  /** The text of the last failed attempt. */
  error?: string;
  /** A terminal sign-in runs: the card waits for the user's Done. */
  terminal?: string;
}

export interface PendingApproval {
  id: number;
  request: RequestPermissionRequest;
}

export interface AppState {
  status: ConnectionStatus;
  preferences: Preferences;
  /** The executable of the last successful engine start; kept after a disconnect. */
  engine: string;
  sessionId: string | null;
  title: string;
  settings: SessionSettings;
  messages: ChatMessage[];
  sessions: SessionSummary[];
  /** A prompt turn is running. */
  busy: boolean;
  /** A new conversation, a conversation switch or a setting change is running. */
  changing: boolean;
  /** The banner text; null hides the banner. */
  error: string | null;
  logs: string[];
  approvals: PendingApproval[];
  account: AccountState;
  /** Where the next conversation-list page starts; absent when there are no more pages. */
  cursor?: string;
  /** What the connected agent offers; everything until an agent says otherwise. */
  agent: AgentProfile;
  /** Set while the agent asks for its own sign-in before it opens a conversation. */
  signIn: AgentSignIn | null;
  /** A one-line note that is not a failure; null hides it. */
  notice: string | null;
  /** The agent the client runs. */
  agentChoice: AgentChoice;
  /** The last https address the agent printed outside the protocol on this connection. */
  agentLink: string | null;
}

export const NEW_CHAT_TITLE = "New chat";

export const appStore = atom<AppState>({
  status: "idle",
  preferences: {},
  engine: "",
  sessionId: null,
  title: NEW_CHAT_TITLE,
  settings: {},
  messages: [],
  sessions: [],
  busy: false,
  changing: false,
  error: null,
  logs: [],
  approvals: [],
  account: "unknown",
  agent: EVERYTHING_OFFERED,
  signIn: null,
  notice: null,
  agentChoice: { kind: "corvane", name: "", command: "", args: [], env: [] },
  agentLink: null,
});

/** Overlays the given fields; always a new record, so every subscriber hears of it. */
export function patchState(patch: Partial<AppState>): void {
  appStore.set({ ...appStore.get(), ...patch });
}

export const LOG_LIMIT = 400;

export function appendLog(line: string): void {
  patchState({ logs: [...appStore.get().logs, line].slice(-LOG_LIMIT) });
}

// An agent's error text is shown in one banner line; beyond these lengths it is cut.
const MESSAGE_LIMIT = 500;
const DETAIL_LIMIT = 300;

/** What an error answer's `data` adds: a text, or an object's `message` or `details` text. */
function errorDetail(data: unknown): string | undefined {
  if (typeof data === "string") return nonBlankString(data);
  if (!isPlainObject(data)) return undefined;
  return nonBlankString(data.message) ?? nonBlankString(data.details);
}

/**
 * The text to show for a failure: an error's message (with what an error answer's `data` adds,
 * when it says something the message does not), or the value itself as text.
 */
export function errorText(failure: unknown): string {
  if (typeof failure === "object" && failure !== null && typeof (failure as { message?: unknown }).message === "string") {
    const { message, data } = failure as { message: string; data?: unknown };
    const detail = errorDetail(data);
    const shown = detail === undefined && message.length <= MESSAGE_LIMIT ? message : shorten(message, MESSAGE_LIMIT);
    if (detail === undefined || message.includes(detail)) return shown;
    // "Internal error: KEY is not set", but "No key is set. Set KEY first."
    return `${shown}${/[.!?…]$/.test(shown) ? " " : ": "}${shorten(detail, DETAIL_LIMIT)}`;
  }
  return String(failure);
}

export interface DiscoveryState {
  loading: boolean;
  result?: DiscoveryReport;
  error?: string;
}

export const discoveryStore = atom<DiscoveryState>({ loading: false });

/** The full window, which the host names "dashboard" (it is not the engine's web dashboard). */
export const FULL_VIEW: CompanionView = "dashboard";

export const companionStore = atom<CompanionInfo>({ view: FULL_VIEW, trayAvailable: false });

/** The pages of the full window, in navigation order. */
export const PAGE_IDS = ["overview", "chat", "connection", "messaging", "cron", "mcp", "activity"] as const;
export type PageId = (typeof PAGE_IDS)[number];

export const activePage = atom<PageId>("overview");

export const composerDraft = atom<string>("");
