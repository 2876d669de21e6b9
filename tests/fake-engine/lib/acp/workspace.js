// The engine's dashboard API, as reached through the `workspace` extension: a
// small in-memory model of MCP servers, scheduled jobs, messaging platforms and
// the Bittensor MCP connection. Changes last as long as the engine process.
// Request bodies are checked as strictly as a real engine would, so a client
// that sends the wrong shape gets an `error` answer; the FAKE_ENGINE_WORKSPACE
// switches make the answers take the odd shapes a client must survive.

import { options } from "../options.js";

function normalState() {
  return {
    bittensor: { signed_in: true, configured: false, email: "tester@example.invalid", access_url: "https://example.invalid/bittensor" },
    servers: [
      { name: "files", title: "Files", id: "files", description: "Reads workspace files", command: "corvane-mcp-files", enabled: true },
      {
        name: "web search",
        title: "Web search",
        id: "web search",
        description: "Searches the web",
        url: "https://example.invalid/mcp",
        enabled: false,
      },
    ],
    jobs: [
      {
        id: "daily-report",
        name: "daily-report",
        title: "Daily report",
        prompt: "Summarise yesterday's work",
        schedule: "0 9 * * *",
        enabled: true,
        state: "scheduled",
      },
      {
        id: "weekly-clean",
        name: "weekly-clean",
        title: "Weekly clean-up",
        prompt: "Tidy the notes",
        schedule: { every: "week" },
        enabled: false,
        state: "paused",
      },
    ],
    platforms: [
      {
        id: "chat-a",
        name: "Chat A",
        description: "A team chat service",
        docs_url: "https://example.invalid/docs/chat-a",
        enabled: true,
        applied: true,
        env_vars: [{ key: "CHAT_A_TOKEN", prompt: "Bot token", help: "From the bot settings page", required: true, is_set: true, is_password: true }],
      },
      {
        id: "chat-b",
        name: "Chat B",
        description: "Another chat service",
        docs_url: "https://example.invalid/docs/chat-b",
        enabled: false,
        applied: false,
        env_vars: [
          { key: "CHAT_B_TOKEN", prompt: "Access token", help: "", required: true, is_set: false, is_password: false },
          { key: "CHAT_B_CHANNEL", prompt: "Channel", help: "Where replies go", required: false, is_set: false, is_password: false },
        ],
      },
    ],
  };
}

// Texts that must show as text, never as markup or a followed link.
const MARKUP = '<img src=x onerror="window.__pwned=1"><b>bold</b>';

function hostileState() {
  const state = normalState();
  state.bittensor = { signed_in: true, configured: false, email: MARKUP, access_url: "file:///etc/passwd" };
  state.servers.push(null, { name: 42, description: MARKUP, enabled: "yes" }, { title: ["not", "text"], url: { href: "x" } });
  state.jobs.push(null, { id: "odd", name: MARKUP, schedule: ["0", "9"], state: 7 });
  state.platforms.push(null, {
    id: "odd/platform",
    name: MARKUP,
    description: { text: "not text" },
    docs_url: "javascript:window.__pwned=2",
    enabled: true,
    applied: true,
    error_message: MARKUP,
    env_vars: [null, { prompt: "No key" }, { key: "ODD_SECRET", prompt: MARKUP, required: "yes" }],
  });
  // A platform without its variable list.
  state.platforms.push({ id: "bare", name: "Bare", enabled: false });
  return state;
}

function emptyState() {
  return { bittensor: { signed_in: false, configured: false }, servers: [], jobs: [], platforms: [] };
}

// What the answer shows of a platform: its state follows from the saved values,
// the enabled flag and whether the gateway has picked the last save up.
function platformRecord(platform) {
  if (!platform || !Array.isArray(platform.env_vars)) return platform && { ...platform, applied: undefined };
  const configured = platform.env_vars.every((v) => !v || v.required !== true || v.is_set);
  let state = "connected";
  if (!platform.enabled) state = "disabled";
  else if (!configured) state = "not_configured";
  else if (!platform.applied) state = "waiting_for_gateway";
  const { applied: _applied, ...record } = platform;
  return structuredClone({ ...record, state, configured, error_message: record.error_message ?? (configured ? "" : "A required value is missing.") });
}

const isText = (value) => typeof value === "string";
const isTextList = (value) => Array.isArray(value) && value.every(isText);
const isRecord = (value) => typeof value === "object" && value !== null && !Array.isArray(value);

function refusal(text) {
  return { error: text };
}

/** Checks an add-server body; answers the refusal text or null. */
function serverProblem(data, servers) {
  if (!isText(data.name) || data.name === "") return "A server needs a name.";
  if (servers.some((s) => s?.name === data.name)) return `A server named ${data.name} exists already.`;
  const remote = "url" in data;
  const local = "command" in data;
  if (remote === local) return "A server needs either a url or a command.";
  if (remote) {
    if (!isText(data.url) || data.url === "") return "url must be a text.";
    if ("args" in data) return "args belong to a local command.";
    if ("auth" in data !== "bearer_token" in data) return "auth and bearer_token come together.";
    if (
      "auth" in data &&
      (data.auth !== "header" || !isText(data.bearer_token) || data.bearer_token.trim() !== data.bearer_token || data.bearer_token === "")
    ) {
      return "auth must be header, with a trimmed token.";
    }
  } else {
    if (!isText(data.command) || data.command === "") return "command must be a text.";
    if (!isTextList(data.args)) return "args must be a list of texts.";
    if ("auth" in data || "bearer_token" in data) return "A local command takes no token.";
  }
  return null;
}

function jobProblem(data) {
  for (const key of ["name", "prompt", "schedule"]) {
    if (!isText(data[key]) || data[key] === "") return `A job needs ${key} as a text.`;
  }
  if (!isText(data.deliver)) return "deliver must be a text.";
  return null;
}

function platformProblem(data, platform) {
  if (typeof data.enabled !== "boolean") return "enabled must be true or false.";
  if (!isRecord(data.env) || !Object.values(data.env).every(isText)) return "env must map keys to texts.";
  if (!isTextList(data.clear_env)) return "clear_env must be a list of keys.";
  const keys = new Set(platform.env_vars.filter(Boolean).map((v) => v.key));
  const unknown = [...Object.keys(data.env), ...data.clear_env].find((key) => !keys.has(key));
  if (unknown !== undefined) return `${platform.id} has no variable ${unknown}.`;
  return null;
}

/** Answers list answers in the shape the switches ask for. */
function listAnswer(modes, key, items) {
  if (modes.has("bare-lists")) return items;
  if (modes.has("jobs-key")) return { jobs: items };
  if (modes.has("no-list")) return { items };
  return { [key]: items };
}

export function createWorkspace(modes = options.workspaceModes) {
  const state = modes.has("empty") ? emptyState() : modes.has("hostile") ? hostileState() : normalState();
  let gatewayRestarts = 0;

  return function request({ path, method = "GET", body } = {}) {
    if (typeof path !== "string") return refusal("path is required");
    const verb = String(method || "GET").toUpperCase();
    const route = path.split("?")[0];
    let segments;
    try {
      segments = route
        .split("/")
        .filter(Boolean)
        .map((segment) => decodeURIComponent(segment));
    } catch {
      return refusal(`Malformed path ${path}`);
    }
    if (body !== undefined && !isRecord(body)) return refusal("The body must be a JSON object.");
    const data = body ?? {};
    const under = (...prefix) => prefix.every((part, index) => segments[index] === part);

    if (route === "/api/mcp/bittensor" && verb === "GET") {
      if (modes.has("no-bittensor")) return refusal(`No dashboard route for ${verb} ${path}`);
      return { ...state.bittensor };
    }
    if (route === "/api/mcp/bittensor/connect" && verb === "POST") {
      if (data.label !== "Corvane" || typeof data.replace !== "boolean") return refusal("connect needs label Corvane and replace true or false.");
      if (!state.bittensor.signed_in) return refusal("Sign in to your Corvane account first.");
      state.bittensor.configured = true;
      return {
        message: data.replace ? `Reconnected the Bittensor MCP server as ${data.label}.` : `Connected the Bittensor MCP server as ${data.label}.`,
      };
    }

    if (under("api", "mcp", "servers")) {
      if (segments.length === 3 && verb === "GET") return listAnswer(modes, "servers", structuredClone(state.servers));
      if (segments.length === 3 && verb === "POST") {
        const problem = serverProblem(data, state.servers);
        if (problem) return refusal(problem);
        const server = { name: data.name, title: data.name, id: data.name, enabled: true };
        if ("url" in data) Object.assign(server, { url: data.url, auth: data.auth ?? "none" });
        else Object.assign(server, { command: [data.command, ...data.args].join(" ") });
        state.servers.push(server);
        return { ok: true };
      }
      if (segments.length === 5 && segments[4] === "enabled" && verb === "PUT") {
        const server = state.servers.find((s) => s?.name === segments[3]);
        if (!server) return refusal(`No MCP server named ${segments[3]}.`);
        if (data.name !== server.name || typeof data.enabled !== "boolean") return refusal("enabled needs the server's name and true or false.");
        server.enabled = data.enabled;
        return { ok: true };
      }
    }

    if (under("api", "cron", "jobs")) {
      if (segments.length === 3 && verb === "GET") return listAnswer(modes, "jobs", structuredClone(state.jobs));
      if (segments.length === 3 && verb === "POST") {
        const problem = jobProblem(data);
        if (problem) return refusal(problem);
        state.jobs.push({
          id: data.name,
          name: data.name,
          prompt: data.prompt,
          schedule: data.schedule,
          deliver: data.deliver,
          enabled: true,
          state: "scheduled",
        });
        return { ok: true };
      }
      if (segments.length === 5 && verb === "POST" && (segments[4] === "pause" || segments[4] === "resume")) {
        const job = state.jobs.find((j) => j?.id === segments[3]);
        if (!job) return refusal(`No scheduled job ${segments[3]}.`);
        job.enabled = segments[4] === "resume";
        job.state = job.enabled ? "scheduled" : "paused";
        return { ok: true };
      }
    }

    if (route === "/api/messaging/platforms" && verb === "GET") {
      if (modes.has("platforms-not-list")) return { platforms: { note: "not a list" } };
      return { platforms: state.platforms.map(platformRecord) };
    }
    if (under("api", "messaging", "platforms") && segments.length === 4 && verb === "PUT") {
      const platform = state.platforms.find((p) => p?.id === segments[3] && Array.isArray(p.env_vars));
      if (!platform) return refusal(`No messaging platform ${segments[3]}.`);
      const problem = platformProblem(data, platform);
      if (problem) return refusal(problem);
      for (const variable of platform.env_vars) {
        if (!variable) continue;
        if (data.clear_env.includes(variable.key)) variable.is_set = false;
        else if (data.env[variable.key]) variable.is_set = true;
      }
      platform.enabled = data.enabled;
      platform.applied = false;
      return { ok: true };
    }

    if (route === "/api/gateway/restart" && verb === "POST") {
      gatewayRestarts += 1;
      for (const platform of state.platforms) if (platform) platform.applied = true;
      return { ok: true, restarts: gatewayRestarts };
    }

    return refusal(`No dashboard route for ${verb} ${path}`);
  };
}
