// Reads the environment variables that steer the fake engine.
// Every knob lives here so the README table and the code stay in one place.

const env = process.env;

function list(name) {
  const value = env[name];
  if (!value) return [];
  return value
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item.length > 0);
}

function integer(name, fallback) {
  const value = env[name];
  if (value === undefined || value.trim() === "") return fallback;
  const parsed = Number.parseInt(value, 10);
  return Number.isFinite(parsed) ? parsed : fallback;
}

function text(name, fallback) {
  const value = env[name];
  return value === undefined ? fallback : value;
}

const switches = new Set(list("FAKE_ENGINE_SCENARIO"));

export const options = {
  /** Scenario switches of the protocol session (FAKE_ENGINE_SCENARIO). */
  switches,
  has: (name) => switches.has(name),

  version: text("FAKE_ENGINE_VERSION", "0.9.0"),
  versionMode: text("FAKE_ENGINE_VERSION_MODE", "ok"),
  versionExit: integer("FAKE_ENGINE_VERSION_EXIT", null),

  logFile: text("FAKE_ENGINE_LOG", ""),
  pidFile: text("FAKE_ENGINE_PID_FILE", ""),
  familyOn: new Set(list("FAKE_ENGINE_FAMILY_ON").length ? list("FAKE_ENGINE_FAMILY_ON") : ["acp"]),

  /** No process of the fake engine lives longer than this. */
  maxLifetimeMs: integer("FAKE_ENGINE_MAX_LIFETIME_S", 600) * 1000,
  exitCode: integer("FAKE_ENGINE_EXIT_CODE", 1),

  errorOn: new Set(list("FAKE_ENGINE_ERROR_ON")),
  errorCode: integer("FAKE_ENGINE_ERROR_CODE", -32603),
  hangOn: new Set(list("FAKE_ENGINE_HANG_ON")),
  exitOn: new Set(list("FAKE_ENGINE_EXIT_ON")),
  nullOn: new Set(list("FAKE_ENGINE_NULL_ON")),
  delayOn: new Set(list("FAKE_ENGINE_DELAY_ON")),
  delayMs: integer("FAKE_ENGINE_DELAY_MS", 1000),

  rawAt: text("FAKE_ENGINE_RAW_AT", "start"),
  floodLines: integer("FAKE_ENGINE_FLOOD_LINES", 100000),
  bigStderrLines: integer("FAKE_ENGINE_BIG_STDERR_LINES", 20),
  bigStderrBytes: integer("FAKE_ENGINE_BIG_STDERR_BYTES", 2 * 1048576),

  chunkCount: integer("FAKE_ENGINE_CHUNK_COUNT", 1000),
  chunkBytes: integer("FAKE_ENGINE_CHUNK_BYTES", 1048576),
  chunkDelayMs: integer("FAKE_ENGINE_CHUNK_DELAY_MS", 100),
  permissionCount: integer("FAKE_ENGINE_PERMISSION_COUNT", 1),
  replyBytes: integer("FAKE_ENGINE_REPLY_BYTES", 2 * 1048576),
  replyChunkBytes: integer("FAKE_ENGINE_REPLY_CHUNK_BYTES", 65536),
  replyShape: text("FAKE_ENGINE_REPLY_SHAPE", "code"),
  historyMessages: integer("FAKE_ENGINE_HISTORY_MESSAGES", 500),
  accountAnswer: text("FAKE_ENGINE_ACCOUNT_ANSWER", ""),

  sessionCount: integer("FAKE_ENGINE_SESSION_COUNT", 5),
  pageSize: integer("FAKE_ENGINE_PAGE_SIZE", switches.has("paged") ? 2 : 100),

  /** Shapes of the dashboard API's answers (FAKE_ENGINE_WORKSPACE). */
  workspaceModes: new Set(list("FAKE_ENGINE_WORKSPACE")),

  loginPoll: list("FAKE_ENGINE_LOGIN_POLL").length ? list("FAKE_ENGINE_LOGIN_POLL") : ["pending", "approved"],
  loginExpiresIn: integer("FAKE_ENGINE_LOGIN_EXPIRES_S", 600),
  loginInterval: integer("FAKE_ENGINE_LOGIN_INTERVAL_S", 1),
  stateFile: text("FAKE_ENGINE_STATE_FILE", ""),
  /** Where the conversations made are kept across engine processes; relative to the workspace. */
  conversationsFile: text("FAKE_ENGINE_CONVERSATIONS_FILE", ""),
  loginApproveFile: text("FAKE_ENGINE_LOGIN_APPROVE_FILE", ""),
  oauthPoll: list("FAKE_ENGINE_OAUTH_POLL").length ? list("FAKE_ENGINE_OAUTH_POLL") : ["pending", "done"],

  releaseMode: text("FAKE_ENGINE_RELEASE_MODE", "ok"),
  releaseExit: integer("FAKE_ENGINE_RELEASE_EXIT", 2),
  releaseDelayMs: integer("FAKE_ENGINE_RELEASE_DELAY_MS", 0),
  releaseBytes: integer("FAKE_ENGINE_RELEASE_BYTES", 8 * 1048576),
  releaseDepth: integer("FAKE_ENGINE_RELEASE_DEPTH", 128),

  /** Shared by `update` (writes it when it finishes) and the `staged` release mode (reads it). */
  releaseStateFile: text("FAKE_ENGINE_RELEASE_STATE", ""),

  updateExit: integer("FAKE_ENGINE_UPDATE_EXIT", 0),
  updateDelayMs: integer("FAKE_ENGINE_UPDATE_DELAY_MS", 0),

  dashboardMode: text("FAKE_ENGINE_DASHBOARD_MODE", "ok"),
  dashboardDelayMs: integer("FAKE_ENGINE_DASHBOARD_DELAY_MS", 0),
  dashboardExit: integer("FAKE_ENGINE_DASHBOARD_EXIT", 2),
  dashboardLifetimeMs: integer("FAKE_ENGINE_DASHBOARD_LIFETIME_S", 120) * 1000,
};

/** Sleeps without keeping anything else alive. */
export function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

/**
 * Ends the process once the lifetime bound has passed, whatever it is doing.
 * The timer is unreferenced: it never keeps an otherwise finished process alive.
 */
export function boundLifetime(ms = options.maxLifetimeMs, code = 0) {
  setTimeout(() => process.exit(code), ms).unref();
}

/** Keeps the process alive, doing nothing, until the lifetime bound passes. */
export function idleUntilLifetimeEnds(ms = options.maxLifetimeMs, code = 0) {
  setTimeout(() => process.exit(code), ms);
}
