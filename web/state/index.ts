// What the views use of the session core: the stores, the session controller's operations and
// the host bridge.

export * from "./stores";
export { appManifest } from "./app-manifest";
export type * from "./host-records";
export { invoke, listen, openDialog, Channel, type DialogOptions } from "./host";
export {
  parseSessionSettings,
  withCurrentChoice,
  type ChoiceOption,
  type MoreOption,
  type ModelIdentity,
  type SessionSettings,
  type SettingChoice,
  type SettingKind,
} from "./session-settings";
export { EngineConnection, EngineTimeoutError, clientVersion } from "./engine-connection";
export {
  startUp,
  connect,
  disconnect,
  savePreferences,
  checkAccountRequired,
  afterSignIn,
  RELOAD_FAILED_TEXT,
} from "./session-lifecycle";
export { createSession, newChat, listSessions, openSession } from "./conversations";
export { sendPrompt, cancelPrompt } from "./prompts";
export { applySessionUpdate } from "./transcript";
export { answerPermission, cancelAllApprovals } from "./permissions";
export { applySetting, applyConfigOption } from "./setting-changes";
export { sessionExtrasStore, extrasOfSession, type ContextUsage, type SessionExtras } from "./session-extras";
export {
  toolDetailOf,
  insertsOf,
  turnEndOf,
  type ToolCallDetail,
  type MessageInsert,
  type NotedStopReason,
} from "./message-extras";
export { callExtension } from "./extensions";
export { authenticate, signInWithKey, signInInTerminal, terminalDone, cancelSignIn, logout } from "./agent-sign-in";
export {
  CORVANE_CHOICE,
  CORVANE_NAME,
  agentLabelFor,
  chosenAgentName,
  notOfferedByAgent,
  findAgents,
  isCorvaneAgent,
  isSecretName,
  loadAgentChoice,
  saveAgentChoice,
} from "./agent-choice";
export { CANNOT_REOPEN_ENTRY_TEXT } from "./local-conversations";
export { NotOfferedError, isNotOfferedText } from "./agent-failures";
export { otherAgentLabel, type AgentProfile, type AuthChoice } from "./agent-profile";
export { currentRecord, PENDING_RESTART_KEY, type PendingRestart } from "./pending-restart";
export { subscribeCompanion, setCompanionView, openChatPage, hideCompanion } from "./companion";
export { discoverEngines } from "./discovery";
