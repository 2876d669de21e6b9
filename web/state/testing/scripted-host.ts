// An in-memory engine host for connection tests: the test plays the engine line by line.

import type { EngineHostLayer } from "../engine-host-bridge";
import type { EngineEvent, EngineLaunch, Preferences } from "../host-records";

export type WireMessage = { id?: number | string | null; method?: string; params?: unknown; result?: unknown; error?: unknown };

export class ScriptedHost implements EngineHostLayer {
  launch: EngineLaunch = { engineId: "7", executable: "/opt/corvane/corvane", cwd: "/work/project" };
  /** Every message handed to `write`, parsed, in order. */
  readonly written: WireMessage[] = [];
  readonly stopped: string[] = [];
  /** Answers requests by method on the engine's behalf; `undefined` leaves a request unanswered. */
  replies: Record<string, (params: unknown) => unknown> = { initialize: () => ({ protocolVersion: 1 }) };
  /** A text here makes `write` fail with it, as the host refuses a message. */
  refusal: ((message: string) => string | undefined) | undefined;
  /** Runs inside `start` before it answers, to relay lines ahead of the engine id. */
  beforeLaunch: (() => void) | undefined;
  private onEvent: ((event: EngineEvent) => void) | undefined;
  private waiters: Array<() => void> = [];

  async start(_preferences: Preferences, onEvent: (event: EngineEvent) => void): Promise<EngineLaunch> {
    this.onEvent = onEvent;
    this.beforeLaunch?.();
    return this.launch;
  }

  async write(engineId: string, message: string): Promise<unknown> {
    const refused = this.refusal?.(message);
    // The host refuses with plain text, not an Error.
    if (refused !== undefined) throw refused;
    if (engineId !== this.launch.engineId) throw "This engine connection has closed.";
    const parsed = JSON.parse(message) as WireMessage;
    this.written.push(parsed);
    this.waiters.splice(0).forEach((wake) => wake());
    const reply = parsed.method !== undefined && parsed.id !== undefined ? this.replies[parsed.method] : undefined;
    const result = reply?.(parsed.params);
    if (result !== undefined) queueMicrotask(() => this.stdout({ jsonrpc: "2.0", id: parsed.id, result }));
    return null;
  }

  async stop(engineId: string): Promise<unknown> {
    this.stopped.push(engineId);
    return null;
  }

  emit(kind: EngineEvent["kind"], data: string, engineId = this.launch.engineId): void {
    this.onEvent?.({ engineId, kind, data });
  }

  stdout(message: object | string): void {
    this.emit("stdout", typeof message === "string" ? message : JSON.stringify(message));
  }

  exit(): void {
    this.emit("exit", "The engine disconnected. Refresh to reconnect your chat.");
  }

  /** Waits until a message that `matches` has been written, and returns it. */
  async waitForWrite(matches: (message: WireMessage) => boolean): Promise<WireMessage> {
    for (;;) {
      const found = this.written.find(matches);
      if (found) return found;
      await new Promise<void>((wake) => this.waiters.push(wake));
    }
  }

  request(method: string): Promise<WireMessage> {
    return this.waitForWrite((message) => message.method === method && message.id !== undefined);
  }

  response(id: number | string): Promise<WireMessage> {
    return this.waitForWrite((message) => message.method === undefined && message.id === id);
  }
}
