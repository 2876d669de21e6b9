// The protocol handlers of the fake engine, registered on the library's agent side.

import { agent, PROTOCOL_VERSION, RequestError } from "@agentclientprotocol/sdk";
import { z } from "zod";
import { options } from "../options.js";
import { EXTENSION_PREFIX, createExtensions } from "./extensions.js";
import { answersNull, guarded } from "./guard.js";
import { runPrompt } from "./prompt.js";
import { setUpdateOption } from "./agent-updates.js";
import { recordEvent } from "../record.js";
import { SessionStore } from "./sessions.js";
import { PLAIN_AGENT_INFO, authMethods, authenticate, plain, plainConfigOptions, requireSignIn, setPlainConfigOption } from "./plain-agent.js";
import {
  EFFORT_CONFIG_ID,
  EFFORTS,
  MODELS,
  MODES,
  configOptions,
  modelIdentity,
  modelsBlock,
  modesBlock,
  reasoningEffort,
  settingsOf,
} from "./settings.js";

const setModelParams = z.looseObject({ sessionId: z.string(), modelId: z.string() });
const setModeParams = z.looseObject({ sessionId: z.string(), modeId: z.string() });
const loadParams = z.looseObject({ sessionId: z.string(), cwd: z.string(), mcpServers: z.array(z.unknown()).optional() });

function settingsFor(session) {
  if (options.has("no-settings")) return {};
  if (plain("config-options")) return { configOptions: plainConfigOptions(session.choices) };
  return settingsOf(session.choices);
}

async function replay(update, session) {
  for (const entry of session.transcript) {
    if (entry.role === "tool") {
      await update({
        sessionUpdate: "tool_call",
        toolCallId: entry.toolCallId,
        title: entry.title,
        kind: entry.kind,
        status: entry.status,
        content: [{ type: "content", content: { type: "text", text: entry.text } }],
      });
      continue;
    }
    const kind = { user: "user_message_chunk", assistant: "agent_message_chunk", thought: "agent_thought_chunk" }[entry.role];
    await update({ sessionUpdate: kind, content: entry.block ?? { type: "text", text: entry.text } });
  }
}

/**
 * Builds the agent app. `transport` gives raw output and response hooks; `exit`
 * ends the process once what was written has gone out.
 */
/** Who the agent says it is: the Corvane engine unless a switch makes it another agent. */
function agentInfo() {
  if (options.has("plain-agent")) return PLAIN_AGENT_INFO;
  if (options.has("not-corvane")) return { name: "fake-agent", title: "Fake Agent", version: "2.0.0" };
  return { name: "corvane", title: "Corvane", version: options.version };
}

export function buildAgent({ transport, exit, afterInitialize }) {
  const store = new SessionStore();
  const extension = createExtensions();
  const app = agent({ name: "fake-corvane-engine" });
  const guard = (method, ctx, answer, how) => guarded(method, ctx.signal, exit, answer, how);
  const notifier = (ctx, sessionId) => (update) => ctx.client.notify("session/update", { sessionId, update });

  app.onRequest("initialize", (ctx) =>
    guard("initialize", ctx, () => {
      transport.afterResponse(ctx.requestId, afterInitialize);
      return {
        protocolVersion: PROTOCOL_VERSION,
        agentCapabilities: {
          loadSession: !plain("no-load"),
          promptCapabilities: { image: false, audio: false, embeddedContext: false },
          mcpCapabilities: { http: false, sse: false },
          sessionCapabilities: plain("no-list") ? {} : { list: {} },
        },
        agentInfo: agentInfo(),
        authMethods: authMethods(ctx.params.clientCapabilities),
      };
    }),
  );

  app.onRequest("authenticate", (ctx) => guard("authenticate", ctx, () => authenticate(ctx.params.methodId, transport)));

  app.onRequest("session/new", (ctx) =>
    guard("session/new", ctx, () => {
      requireSignIn();
      const session = store.create(ctx.params.cwd);
      return { sessionId: session.id, ...settingsFor(session) };
    }),
  );

  const load = (ctx) =>
    guard(
      "session/load",
      ctx,
      async () => {
        const received = performance.now();
        requireSignIn();
        const session = store.open(ctx.params.sessionId, ctx.params.cwd);
        await replay(notifier(ctx, session.id), session);
        // The engine's own share of an open, beside what the client measures.
        recordEvent("replayed", { sessionId: session.id, updates: session.transcript.length, ms: performance.now() - received });
        return settingsFor(session);
      },
      { answerBeforeNull: true },
    );
  // A real null result needs the method registered with a parser of its own;
  // otherwise the library answers an empty object in its place.
  // An agent without load or list leaves the methods out: the library answers -32601.
  if (plain("no-load")) {
    // not offered
  } else if (answersNull("session/load")) app.onRequest("session/load", loadParams, load);
  else app.onRequest("session/load", load);

  if (!plain("no-list")) {
    app.onRequest("session/list", (ctx) =>
      guard("session/list", ctx, () => {
        if (options.has("list-no-sessions")) return { nextCursor: null };
        return store.list(ctx.params.cwd, ctx.params.cursor);
      }),
    );
  }

  app.onRequest("session/prompt", (ctx) =>
    guard("session/prompt", ctx, async () => {
      try {
        return await runPrompt({
          session: store.get(ctx.params.sessionId),
          params: ctx.params,
          client: ctx.client,
          signal: ctx.signal,
          transport,
          exit,
        });
      } finally {
        store.save();
      }
    }),
  );

  app.onNotification("session/cancel", (ctx) => {
    store.cancel(ctx.params.sessionId);
  });

  if (!plain("config-options"))
    app.onRequest("session/set_model", setModelParams, (ctx) =>
      guard("session/set_model", ctx, () => {
        const { sessionId, modelId } = ctx.params;
        if (!MODELS.some((model) => model.modelId === modelId)) throw RequestError.invalidParams({ modelId }, `unknown model ${modelId}`);
        const session = store.get(sessionId);
        session.choices.model = modelId;
        if (options.has("settings-empty")) return {};
        return { models: modelsBlock(modelId), _meta: { corvane: { modelIdentity: modelIdentity(modelId) } } };
      }),
    );

  app.onRequest("session/set_config_option", (ctx) =>
    guard("session/set_config_option", ctx, () => {
      const { sessionId, configId, value } = ctx.params;
      if (plain("config-options")) return setPlainConfigOption(store.get(sessionId).choices, configId, value);
      const extra = setUpdateOption(store.get(sessionId).choices, configId, value);
      if (extra) return extra;
      if (configId !== EFFORT_CONFIG_ID) throw RequestError.invalidParams({ configId }, `unknown option ${configId}`);
      if (!EFFORTS.some((option) => option.value === value)) throw RequestError.invalidParams({ value }, `unknown effort ${value}`);
      const session = store.get(sessionId);
      session.choices.effort = value;
      if (options.has("settings-empty")) return {};
      return { configOptions: configOptions(value), _meta: { corvane: { reasoningEffort: reasoningEffort(value) } } };
    }),
  );

  const setMode = (ctx) =>
    guard("session/set_mode", ctx, async () => {
      const { sessionId, modeId } = ctx.params;
      if (!MODES.some((mode) => mode.id === modeId)) throw RequestError.invalidParams({ modeId }, `unknown mode ${modeId}`);
      const session = store.get(sessionId);
      session.choices.mode = modeId;
      await notifier(ctx, sessionId)({ sessionUpdate: "current_mode_update", currentModeId: modeId });
      if (options.has("settings-empty")) return {};
      return { modes: modesBlock(modeId) };
    });
  if (answersNull("session/set_mode")) app.onRequest("session/set_mode", setModeParams, setMode);
  else app.onRequest("session/set_mode", setMode);

  if (!plain("no-extensions")) {
    app.onRequest("*", (ctx) => {
      if (!ctx.method.startsWith(EXTENSION_PREFIX)) throw RequestError.methodNotFound(ctx.method);
      return guard(ctx.method, ctx, () => extension(ctx.method.slice(EXTENSION_PREFIX.length), ctx.params, ctx.signal));
    });
  }

  return app;
}
