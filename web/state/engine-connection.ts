// The ACP client for one engine start, carried over the host relay: outgoing lines through
// `engine_write`, incoming lines as the "stdout" events of the start's channel.

import {
  client,
  methods,
  type ClientConnection,
  type ClientContext,
  type RequestPermissionRequest,
  type RequestPermissionResponse,
  type SessionUpdate,
} from "@agentclientprotocol/sdk";
import type { EngineEvent, EngineLaunch, Preferences } from "./host-records";
import { EngineHostBridge, type EngineHostLayer } from "./engine-host-bridge";
import { IncomingMessages, OutgoingMessages } from "./relay-streams";
import { isPlainObject } from "./session-settings";
import { EVERYTHING_OFFERED, readAgentProfile, type AgentProfile } from "./agent-profile";

export const clientVersion = "0.25.3";

const clientInfo = { name: "corvane-desktop", version: clientVersion, title: "Corvane Desktop" };

const INITIALIZE_TIMEOUT_MS = 30_000;
const CONTROL_TIMEOUT_MS = 90_000;
export const CANCEL_TIMEOUT_MS = 15_000;

const EXTENSION_PREFIX = "_corvane/";

export { BATCH_CLOSE_TEXT } from "./relay-streams";

export class EngineTimeoutError extends Error {
  constructor() {
    super("The engine did not respond. Refresh the connection and try again.");
    this.name = "EngineTimeoutError";
  }
}

export interface EngineHandlers {
  /** One line of the engine's standard error. */
  log(line: string): void;
  /** The engine's output ended; the text is for the user. */
  exit(text: string): void;
  update(sessionId: string, update: SessionUpdate): void;
  permission(request: RequestPermissionRequest): Promise<RequestPermissionResponse>;
  /** A line of the engine's standard output that is not a protocol message. */
  text?(line: string): void;
}

/**
 * What the client can do beyond the protocol's core: run an agent's terminal sign-in, in the
 * schema's form and in the `_meta` form that agents read from before it.
 */
const CLIENT_CAPABILITIES = { auth: { terminal: true }, _meta: { "terminal-auth": true } };

// The client offers no file-system or terminal capability; an engine that asks anyway gets
// these answers and nothing is done.
const EMPTY_ANSWER = () => ({});
const NULL_ANSWER = () => null as never;

export class EngineConnection {
  readonly info: EngineLaunch;
  readonly host: EngineHostLayer;
  readonly rpc: ClientConnection;
  /** What the agent's `initialize` answer says it offers. */
  profile: AgentProfile = EVERYTHING_OFFERED;
  /** Whether `session/list` got an answer on this connection; undefined until it was asked. */
  listAnswered: boolean | undefined;
  /** The `initialize` answer as the engine sent it. */
  rawInitialize: unknown;
  private readonly incoming: IncomingMessages;
  private readonly handlers: EngineHandlers;
  // The calls still waiting, each failed by the engine's end; a call leaves once it settles.
  // (A race against one promise of the engine's end would add a reaction to it on every call,
  // kept with the call's answer for as long as the connection lives.)
  private readonly waiting = new Set<(failure: Error) => void>();
  /** The exit text's failure, once the engine's output ended. */
  private exitFailure: Error | undefined;

  private constructor(info: EngineLaunch, host: EngineHostLayer, handlers: EngineHandlers) {
    this.info = info;
    this.host = host;
    this.handlers = handlers;

    // The library validates what the engine sends before any handler sees it: a `session/update`
    // of a kind it does not know, or a tool call without a title, is dropped whole; invalid
    // optional fields (a tool call status, content items) are left out; unknown keys are
    // stripped; a line over 32 MiB closes the connection. What it drops never reaches the store.
    const app = client({ name: clientInfo.name })
      .onRequest(methods.client.session.requestPermission, ({ params }) => handlers.permission(params))
      // Kept synchronous: the library does not wait for notification handlers.
      .onNotification(methods.client.session.update, ({ params }) => handlers.update(params.sessionId, params.update))
      .onRequest(methods.client.fs.writeTextFile, EMPTY_ANSWER)
      .onRequest(methods.client.terminal.release, EMPTY_ANSWER)
      .onRequest(methods.client.terminal.kill, EMPTY_ANSWER)
      .onRequest(methods.client.fs.readTextFile, NULL_ANSWER)
      .onRequest(methods.client.terminal.create, NULL_ANSWER)
      .onRequest(methods.client.terminal.output, NULL_ANSWER)
      .onRequest(methods.client.terminal.waitForExit, NULL_ANSWER);
    const outgoing = new OutgoingMessages((line) => host.write(info.engineId, line));
    this.incoming = new IncomingMessages(
      outgoing,
      undefined,
      (line) => handlers.text?.(line),
      (message) => {
        // The library keeps only the sign-in method forms it knows; the others are read from here.
        if (message.id === 0 && "result" in message) this.rawInitialize = message.result;
      },
    );
    this.rpc = app.connect({ readable: this.incoming.stream, writable: outgoing.stream });
  }

  /** Starts the engine through the host and runs `initialize`; resolves once it is answered. */
  static async start(
    preferences: Preferences,
    handlers: EngineHandlers,
    host: EngineHostLayer = EngineHostBridge,
    command?: string,
  ): Promise<EngineConnection> {
    // The host may relay the first lines before `engine_start` answers with the engine id.
    const early: EngineEvent[] = [];
    let connection: EngineConnection | undefined;
    const info = await host.start(preferences, (event) => {
      if (connection) connection.receive(event);
      else early.push(event);
    });
    connection = new EngineConnection(info, host, handlers);
    for (const event of early) connection.receive(event);

    try {
      const answer = await connection.control(
        connection.agent.request(methods.agent.initialize, {
          protocolVersion: 1,
          clientInfo,
          clientCapabilities: CLIENT_CAPABILITIES,
        }),
        INITIALIZE_TIMEOUT_MS,
      );
      connection.profile = readAgentProfile(connection.rawInitialize ?? answer, command);
    } catch (failure) {
      await connection.dispose().catch(() => {});
      throw failure;
    }
    return connection;
  }

  /** The library's handle for calling the engine's methods. */
  get agent(): ClientContext {
    return this.rpc.agent;
  }

  private receive(event: EngineEvent): void {
    if (event.engineId !== this.info.engineId || !this.incoming.isOpen) return;
    switch (event.kind) {
      case "stdout":
        this.incoming.push(event.data);
        break;
      case "stderr":
        this.handlers.log(event.data);
        break;
      default:
        this.incoming.end();
        this.exitFailure = new Error(event.data);
        for (const reject of this.waiting) reject(this.exitFailure);
        this.waiting.clear();
        this.handlers.exit(event.data);
    }
  }

  /** Settles with the request, or fails with the engine's end. No time limit. */
  call<T>(request: Promise<T>): Promise<T> {
    if (this.exitFailure) {
      // Its own failure, if it comes, says nothing more.
      request.catch(() => {});
      return Promise.reject(this.exitFailure);
    }
    return new Promise<T>((resolve, reject) => {
      this.waiting.add(reject);
      request.then(resolve, reject).finally(() => this.waiting.delete(reject));
    });
  }

  /**
   * Like `call`, but fails with an `EngineTimeoutError` when the limit passes first. The request
   * stays open on the engine's side (no cancel request is sent); a late answer is dropped.
   */
  async control<T>(request: Promise<T>, timeoutMs: number = CONTROL_TIMEOUT_MS): Promise<T> {
    let timer: ReturnType<typeof setTimeout> | undefined;
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new EngineTimeoutError()), timeoutMs);
    });
    try {
      return await this.call(Promise.race([request, timeout]));
    } finally {
      clearTimeout(timer);
    }
  }

  /** Calls the product extension `name`; a text `error` in its result is a failure. */
  async extension(name: string, params: unknown = {}): Promise<unknown> {
    const result = await this.control(this.agent.request<unknown>(`${EXTENSION_PREFIX}${name}`, params));
    if (isPlainObject(result) && typeof result.error === "string") throw new Error(result.error);
    return result;
  }

  /** Closes the connection (waiting calls fail with "ACP connection closed") and stops the engine. */
  async dispose(): Promise<void> {
    this.incoming.end();
    this.rpc.close();
    await this.host.stop(this.info.engineId);
  }
}
