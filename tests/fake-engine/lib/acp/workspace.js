// The engine's dashboard API, as reached through the `workspace` extension: a
// small in-memory model of MCP servers, scheduled jobs, messaging platforms and
// the Bittensor MCP connection. Changes last as long as the engine process.

function initialState() {
  return {
    bittensor: { signed_in: true, configured: false, email: "tester@example.invalid", access_url: "https://example.invalid/bittensor" },
    servers: [
      { name: "files", title: "Files", id: "files", description: "Reads workspace files", command: "corvane-mcp-files", enabled: true },
      { name: "web search", title: "Web search", id: "web search", description: "Searches the web", url: "https://example.invalid/mcp", enabled: false },
    ],
    jobs: [
      { id: "daily-report", name: "daily-report", title: "Daily report", prompt: "Summarise yesterday's work", schedule: "0 9 * * *", enabled: true, state: "scheduled" },
      { id: "weekly-clean", name: "weekly-clean", title: "Weekly clean-up", prompt: "Tidy the notes", schedule: { every: "week" }, enabled: false, state: "paused" },
    ],
    platforms: [
      {
        id: "chat-a",
        name: "Chat A",
        state: "connected",
        description: "A team chat service",
        docs_url: "https://example.invalid/docs/chat-a",
        enabled: true,
        configured: true,
        error_message: "",
        env_vars: [{ key: "CHAT_A_TOKEN", prompt: "Bot token", help: "From the bot settings page", required: true, is_set: true, is_password: true }],
      },
      {
        id: "chat-b",
        name: "Chat B",
        state: "disconnected",
        description: "Another chat service",
        docs_url: "https://example.invalid/docs/chat-b",
        enabled: false,
        configured: false,
        error_message: "Token missing",
        env_vars: [
          { key: "CHAT_B_TOKEN", prompt: "Access token", help: "", required: true, is_set: false, is_password: true },
          { key: "CHAT_B_CHANNEL", prompt: "Channel", help: "Where replies go", required: false, is_set: false, is_password: false },
        ],
      },
    ],
    gatewayRestarts: 0,
  };
}

function notFound(method, path) {
  return { error: `No dashboard route for ${method} ${path}` };
}

export function createWorkspace() {
  const state = initialState();

  return function request({ path, method = "GET", body } = {}) {
    if (typeof path !== "string") return { error: "path is required" };
    const verb = String(method || "GET").toUpperCase();
    const route = path.split("?")[0];
    const segments = route.split("/").filter(Boolean).map((segment) => decodeURIComponent(segment));
    const data = body && typeof body === "object" ? body : {};

    if (verb === "GET" && route === "/api/mcp/bittensor") return { ...state.bittensor };
    if (verb === "POST" && route === "/api/mcp/bittensor/connect") {
      state.bittensor.configured = true;
      return { message: data.replace ? `Reconnected the Bittensor MCP server as ${data.label}.` : `Connected the Bittensor MCP server as ${data.label}.` };
    }

    if (segments[0] === "api" && segments[1] === "mcp" && segments[2] === "servers") {
      if (segments.length === 3 && verb === "GET") return { servers: state.servers.map((s) => ({ ...s })) };
      if (segments.length === 3 && verb === "POST") {
        if (!data.name) return { error: "A server needs a name." };
        if (state.servers.some((s) => s.name === data.name)) return { error: `A server named ${data.name} exists already.` };
        const server = { name: data.name, title: data.name, id: data.name, description: "", enabled: true };
        if (data.url) server.url = data.url;
        if (data.command) server.command = [data.command, ...(data.args ?? [])].join(" ");
        state.servers.push(server);
        return { ok: true };
      }
      if (segments.length === 5 && segments[4] === "enabled" && verb === "PUT") {
        const server = state.servers.find((s) => s.name === segments[3]);
        if (!server) return { error: `No MCP server named ${segments[3]}.` };
        server.enabled = Boolean(data.enabled);
        return { ok: true };
      }
    }

    if (segments[0] === "api" && segments[1] === "cron" && segments[2] === "jobs") {
      if (segments.length === 3 && verb === "GET") return { jobs: state.jobs.map((j) => ({ ...j })) };
      if (segments.length === 3 && verb === "POST") {
        if (!data.name) return { error: "A job needs a name." };
        state.jobs.push({ id: data.name, name: data.name, title: data.name, prompt: data.prompt ?? "", schedule: data.schedule ?? "", deliver: data.deliver, enabled: true, state: "scheduled" });
        return { ok: true };
      }
      if (segments.length === 5 && verb === "POST" && (segments[4] === "pause" || segments[4] === "resume")) {
        const job = state.jobs.find((j) => j.id === segments[3]);
        if (!job) return { error: `No scheduled job ${segments[3]}.` };
        job.enabled = segments[4] === "resume";
        job.state = job.enabled ? "scheduled" : "paused";
        return { ok: true };
      }
    }

    if (verb === "GET" && route === "/api/messaging/platforms") return { platforms: structuredClone(state.platforms) };
    if (verb === "PUT" && segments.length === 4 && segments[0] === "api" && segments[1] === "messaging" && segments[2] === "platforms") {
      const platform = state.platforms.find((p) => p.id === segments[3]);
      if (!platform) return { error: `No messaging platform ${segments[3]}.` };
      const env = data.env && typeof data.env === "object" ? data.env : {};
      const cleared = new Set(Array.isArray(data.clear_env) ? data.clear_env : []);
      for (const variable of platform.env_vars) {
        if (cleared.has(variable.key)) variable.is_set = false;
        else if (typeof env[variable.key] === "string" && env[variable.key] !== "") variable.is_set = true;
      }
      platform.enabled = Boolean(data.enabled);
      platform.configured = platform.env_vars.every((v) => !v.required || v.is_set);
      platform.state = platform.enabled && platform.configured ? "connected" : "disconnected";
      platform.error_message = platform.configured ? "" : "Token missing";
      return { ok: true };
    }

    if (verb === "POST" && route === "/api/gateway/restart") {
      state.gatewayRestarts += 1;
      return { ok: true, message: "Gateway restarted." };
    }

    return notFound(verb, path);
  };
}
