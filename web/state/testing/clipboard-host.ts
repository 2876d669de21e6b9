// A stand-in for the host's clipboard in page tests: it answers clipboard_write as the host
// does (pieces gathered in order, NULs copied as U+FFFD) and keeps what was copied.

export interface ClipboardHost {
  /** Each whole text put on the clipboard, in order. */
  readonly copied: string[];
  /** Every piece's arguments, in order. */
  readonly pieces: Array<{ text: string; copy: number; piece: number; last: boolean }>;
  /** A text here makes the next call fail with it, as the host refuses one. */
  refusal: string | undefined;
  /** Answers one command as the host would (only clipboard_write). */
  invoke(cmd: string, args?: object): Promise<unknown>;
}

export function clipboardHost(): ClipboardHost {
  let gathered = "";
  const host: ClipboardHost = {
    copied: [],
    pieces: [],
    refusal: undefined,
    invoke: async (cmd, args) => {
      if (cmd !== "clipboard_write") throw new Error(`Command ${cmd} not found`);
      const refusal = host.refusal;
      host.refusal = undefined;
      if (refusal !== undefined) throw new Error(refusal);
      const piece = args as ClipboardHost["pieces"][number];
      host.pieces.push(piece);
      gathered = piece.piece === 0 ? piece.text : gathered + piece.text;
      if (!piece.last) return null;
      const nuls = gathered.split("\0").length - 1;
      host.copied.push(gathered.replaceAll("\0", "\uFFFD"));
      return { replaced: nuls };
    },
  };
  return host;
}

/** A clipboard host behind the globals the real host installs. */
export function installClipboardHost(): ClipboardHost {
  const host = clipboardHost();
  globalThis.__corvaneShell = { invoke: host.invoke, register: () => 0, unregister: () => {} };
  return host;
}
