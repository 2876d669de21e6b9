// The page's only road to the native host: `__corvaneShell`, which the host injects, posts
// commands to its script message handler and keeps the callbacks of channels and events
// (docs/bridge.md).

type HostCallback = (payload: unknown) => void;

interface ShellCallbacks {
  /** Posts one command; resolves with its parsed result, rejects with the host's text. */
  invoke(cmd: string, args: object): Promise<unknown>;
  register(callback: HostCallback): number;
  unregister(id: number): void;
}

declare global {
  // Installed by the host in the page; absent in a plain browser and in tests.
  var __corvaneShell: ShellCallbacks | undefined;
}

export const NO_HOST_TEXT = "Corvane Desktop is not running this page, so the engine cannot be reached.";

function shellCallbacks(): ShellCallbacks {
  const shell = globalThis.__corvaneShell;
  if (!shell) throw new Error(NO_HOST_TEXT);
  return shell;
}

/** Runs one host command; rejects with an Error whose message is the host's text. */
export async function invoke<T>(cmd: string, args: object = {}): Promise<T> {
  const shell = shellCallbacks();
  try {
    return (await shell.invoke(cmd, args)) as T;
  } catch (failure) {
    throw failure instanceof Error ? failure : new Error(String(failure));
  }
}

/** An ordered host-to-page stream, passed to a command as one of its arguments. */
export class Channel<T> {
  readonly id: number;
  onmessage: (message: T) => void;
  private readonly shell: ShellCallbacks;

  constructor(onmessage: (message: T) => void = () => {}) {
    this.onmessage = onmessage;
    this.shell = shellCallbacks();
    this.id = this.shell.register((payload) => this.onmessage(payload as T));
  }

  close(): void {
    this.shell.unregister(this.id);
  }

  toJSON(): { __corvaneChannel: number } {
    return { __corvaneChannel: this.id };
  }
}

interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Follows a host event; the returned function stops following it. */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<() => void> {
  const shell = shellCallbacks();
  const callbackId = shell.register((message) => handler((message as HostEvent<T>).payload));
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, handler: callbackId });
  } catch (failure) {
    shell.unregister(callbackId);
    throw failure;
  }
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    shell.unregister(callbackId);
    // Nothing reaches the callback any more, so a failed host-side removal changes nothing.
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

export interface DialogOptions {
  directory?: boolean;
  /** The host names the chooser itself when no title is given. */
  title?: string;
  defaultPath?: string;
}

/** Opens the native file or folder chooser; null when the user cancels. */
export async function openDialog({ directory, title, defaultPath }: DialogOptions = {}): Promise<string | null> {
  const chosen = await invoke<unknown>("plugin:dialog|open", {
    options: { directory, title, multiple: false, defaultPath },
  });
  return typeof chosen === "string" ? chosen : null;
}
