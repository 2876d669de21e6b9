// A stand-in for the native host in Node tests: it answers the page's commands through the same
// globals the real host installs, starts the fake engine as a child process and relays its
// standard streams line by line, with the host's checks and texts.

import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, readFileSync, realpathSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import type { AgentChoice, EngineEvent, Preferences } from "../host-records";

// From the module's path text: under a DOM emulation the global URL is not Node's.
export const FAKE_ENGINE = join(dirname(fileURLToPath(import.meta.url)), "../../../tests/fake-engine/corvane");
export const EXIT_TEXT = "The engine disconnected. Refresh to reconnect your chat.";
const MAX_ACP_MESSAGE_BYTES = 16 * 1024 * 1024;

type Command = { cmd: string; args: Record<string, unknown> };
type Callback = (payload: unknown) => void;

interface RunningEngine {
  engineId: string;
  child: ChildProcessWithoutNullStreams;
  writeFailure?: Error;
}

/** A message seen by the fake engine, as it recorded it. */
export interface ReceivedMessage {
  pid: number;
  kind: "request" | "notification" | "response";
  id?: number | string | null;
  method?: string;
  params?: unknown;
  result?: unknown;
  error?: unknown;
}

export class FakeHost {
  preferences: Preferences = { executable: null, cwd: null, closeToTray: null };
  /** The saved agent choice, as the host keeps it: secrets without their values. */
  agentChoice: AgentChoice = { kind: "corvane", name: "", command: "", args: [], env: [] };
  /** The secret store; null plays a desktop without one (secrets are then kept for the session). */
  secretStore: Map<string, string> | null = new Map();
  private readonly sessionSecrets = new Map<string, string>();
  /** Environment of the engines started from now on (FAKE_ENGINE_SCENARIO and friends). */
  engineEnv: Record<string, string> = {};
  /** Answers for other commands, by name. */
  answers: Record<string, (args: Record<string, unknown>) => unknown> = {};
  /** Every command the page sent, in order. */
  readonly commands: Command[] = [];
  /** A write that matches is handed on but never answered, as a host stuck on a full pipe. */
  stall: ((message: string) => boolean) | undefined;
  /** Every message the page wrote to an engine, parsed, in order. */
  readonly written: Array<Record<string, any>> = [];
  /** The ACP traffic in relay order: "→ method#id", "→ #id" (responses), "← #id" (the engine's answers). */
  readonly timeline: string[] = [];
  readonly workspace = realpathSync(mkdtempSync(join(tmpdir(), "corvane-workspace-")));
  private readonly logDir = mkdtempSync(join(tmpdir(), "corvane-engine-log-"));
  private readonly callbacks = new Map<number, Callback>();
  private readonly children: ChildProcessWithoutNullStreams[] = [];
  private nextCallback = 1;
  private nextEngineId = 1;
  private running: RunningEngine | undefined;
  private watchers: Array<() => void> = [];
  private readonly exits = new Map<string, Promise<void>>();

  install(): this {
    globalThis.__corvaneShell = {
      invoke: async (cmd, args) => JSON.parse(await this.receive(JSON.stringify({ cmd, args }))),
      register: (callback) => {
        this.callbacks.set(this.nextCallback, callback);
        return this.nextCallback++;
      },
      unregister: (id) => void this.callbacks.delete(id),
    };
    return this;
  }

  uninstall(): void {
    globalThis.__corvaneShell = undefined;
    for (const child of this.children) child.kill("SIGKILL");
    rmSync(this.logDir, { recursive: true, force: true });
    rmSync(this.workspace, { recursive: true, force: true });
  }

  /** Sends a host event to its listeners, as the host emits one. */
  emit(event: string, payload: unknown): void {
    for (const command of this.commands) {
      if (command.cmd === "plugin:event|listen" && command.args.event === event) {
        this.callbacks.get(command.args.handler as number)?.({ event, id: command.args.handler, payload });
      }
    }
  }

  /** Ends the running engine as a crash would. */
  crash(): void {
    this.running?.child.kill("SIGKILL");
  }

  /** Resolves once the "exit" event of that engine has been sent. */
  exitOf(engineId: string): Promise<void> | undefined {
    return this.exits.get(engineId);
  }

  /** What the fake engine received on its standard input, in its order. */
  received(): ReceivedMessage[] {
    let text = "";
    try {
      text = readFileSync(join(this.logDir, "engine.log"), "utf8");
    } catch {
      return [];
    }
    return text
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line))
      .filter((entry) => entry.event === "message");
  }

  /** Waits until the page has written a message whose timeline entry starts with `prefix`. */
  async untilWritten(prefix: string): Promise<void> {
    while (!this.timeline.some((entry) => entry.startsWith(`→ ${prefix}`))) {
      await new Promise<void>((wake) => this.watchers.push(wake));
    }
  }

  private note(entry: string): void {
    this.timeline.push(entry);
    this.watchers.splice(0).forEach((wake) => wake());
  }

  private async receive(text: string): Promise<string> {
    const command = JSON.parse(text) as Command;
    this.commands.push(command);
    // The real host fails commands with an Error carrying its text.
    const result = await this.run(command);
    return JSON.stringify(result ?? null);
  }

  private async run({ cmd, args }: Command): Promise<unknown> {
    switch (cmd) {
      case "preferences_load":
        return { ...this.preferences };
      case "preferences_save":
        this.preferences = args.preferences as Preferences;
        return null;
      case "agent_load":
        return {
          agent: {
            ...this.agentChoice,
            env: this.agentChoice.env.map((variable) =>
              variable.secret ? { ...variable, kept: this.secret(variable.name) !== undefined } : variable,
            ),
          },
        };
      case "agent_save":
        return this.saveAgent(args.agent as AgentChoice);
      case "agent_find":
        return [];
      case "engine_start":
        return this.start(args);
      case "engine_write":
        return this.write(String(args.engineId), String(args.message));
      case "engine_stop":
        if (this.running?.engineId === args.engineId) this.stopRunning();
        return null;
      case "plugin:event|listen":
        return args.handler;
      case "plugin:event|unlisten":
        return null;
    }
    const answer = this.answers[cmd];
    if (!answer) throw new Error(`Command ${cmd} not found`);
    return answer(args);
  }

  private secret(name: string): string | undefined {
    return this.sessionSecrets.get(name) ?? this.secretStore?.get(name);
  }

  private saveAgent(choice: AgentChoice) {
    const sessionOnly: string[] = [];
    for (const variable of choice.env) {
      if (!variable.secret || variable.value === undefined) continue;
      if (this.secretStore) this.secretStore.set(variable.name, variable.value);
      else {
        this.sessionSecrets.set(variable.name, variable.value);
        sessionOnly.push(variable.name);
      }
    }
    this.agentChoice = {
      ...choice,
      env: choice.env.map((variable) => (variable.secret ? { name: variable.name, secret: true } : variable)),
    };
    return { sessionOnly, reason: this.secretStore ? "" : "no secret service" };
  }

  /** The chosen agent's variables, plain and secret, as the host sets them. */
  private agentEnv(): Record<string, string> {
    const env: Record<string, string> = {};
    for (const variable of this.agentChoice.env) {
      const value = variable.secret ? this.secret(variable.name) : variable.value;
      if (value !== undefined) env[variable.name] = value;
    }
    return env;
  }

  private stopRunning(): void {
    this.running?.child.kill("SIGKILL");
    this.running = undefined;
  }

  private start(args: Record<string, unknown>) {
    this.stopRunning();
    const channel = (args.events as { __corvaneChannel: number }).__corvaneChannel;
    const cwd = realpathSync(String(args.cwd));
    const command = this.agentChoice.kind === "command";
    const child = spawn(command ? this.agentChoice.command : FAKE_ENGINE, command ? this.agentChoice.args : ["acp"], {
      cwd,
      env: {
        ...process.env,
        FAKE_ENGINE_LOG: join(this.logDir, "engine.log"),
        FAKE_ENGINE_MAX_LIFETIME_S: "60",
        ...this.engineEnv,
        ...this.agentEnv(),
      },
    });
    this.children.push(child);
    const engineId = String(this.nextEngineId++);
    const engine: RunningEngine = { engineId, child };
    const send = (kind: EngineEvent["kind"], data: string) => this.callbacks.get(channel)?.({ engineId, kind, data });
    child.stdin.on("error", (error) => {
      engine.writeFailure = error;
    });
    const lines = createInterface({ input: child.stdout, crlfDelay: Infinity }).on("line", (line) => {
      const id = /^\{"jsonrpc":"2\.0","id":([^,]+),"(result|error)"/.exec(line)?.[1];
      if (id !== undefined) this.note(`← #${id}`);
      send("stdout", line);
    });
    this.exits.set(
      engineId,
      new Promise<void>((resolve) => {
        lines.on("close", () => {
          send("exit", EXIT_TEXT);
          resolve();
        });
      }),
    );
    createInterface({ input: child.stderr, crlfDelay: Infinity }).on("line", (line) => send("stderr", line));
    this.running = engine;
    return { engineId, executable: command ? this.agentChoice.command : FAKE_ENGINE, cwd };
  }

  private write(engineId: string, message: string): Promise<null> | null {
    if (Buffer.byteLength(message) > MAX_ACP_MESSAGE_BYTES || message.includes("\n")) throw new Error("Invalid ACP message.");
    let parsed: Record<string, any>;
    try {
      parsed = JSON.parse(message);
    } catch {
      throw new Error("Invalid ACP JSON.");
    }
    const engine = this.running;
    if (!engine || engine.engineId !== engineId) throw new Error("This engine connection has closed.");
    if (engine.writeFailure) {
      const failure = engine.writeFailure;
      engine.writeFailure = undefined;
      throw new Error(failure.message);
    }
    engine.child.stdin.write(`${message}\n`);
    this.written.push(parsed);
    this.note(`→ ${parsed.method ?? ""}${parsed.id === undefined ? "" : `#${JSON.stringify(parsed.id)}`}`);
    return this.stall?.(message) ? new Promise<null>(() => {}) : null;
  }
}
