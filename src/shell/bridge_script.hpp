// The script the shell injects into every page at document start: the page's one road to
// the host's commands, and the receiving end of host-to-page messages. Its hash is allowed by
// the page's script-src.
#pragma once

namespace corvane::shell {

inline constexpr const char* bridge_script = R"js((() => {
  if (window.__corvaneShell) return;
  const callbacks = new Map();
  const pieces = [];
  let next = 1;
  // A call with a text argument of this length or more posts that text as the body of a
  // request to the IPC endpoint, beside the call's JSON text: the page never escapes it and
  // the host reads it as the bytes the request carries.
  const TEXT_BODY_FROM_LENGTH = 64 * 1024;
  const ENDPOINT = "corvane-ipc://localhost/";
  // Only the keys of a plain object are what its JSON text holds.
  const isPlain = (args) => args !== null && typeof args === "object" && Object.getPrototypeOf(args) === Object.prototype;
  const largeText = (args) => {
    if (!isPlain(args)) return undefined;
    let found;
    for (const [key, value] of Object.entries(args)) {
      // A request body is written as UTF-8, so text with a lone surrogate keeps the JSON
      // text, where the host refuses it as before.
      if (typeof value !== "string" || value.length < TEXT_BODY_FROM_LENGTH || !/^\w+$/.test(key)) continue;
      if (value.isWellFormed() && (!found || value.length > args[found].length)) found = key;
    }
    return found;
  };
  const postWithText = async (cmd, args, key) => {
    const rest = { ...args };
    delete rest[key];
    const response = await fetch(ENDPOINT + key, {
      method: "POST",
      headers: { "Content-Type": "text/plain;charset=UTF-8" },
      body: JSON.stringify({ cmd, args: rest }) + "\n" + args[key],
    });
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return text;
  };
  const shell = {
    async invoke(cmd, args = {}) {
      const key = largeText(args);
      const reply = key === undefined
        ? await window.webkit.messageHandlers.corvane.postMessage(JSON.stringify({ cmd, args }))
        : await postWithText(cmd, args, key);
      return typeof reply === "string" ? JSON.parse(reply) : reply;
    },
    register(fn) { const id = next++; callbacks.set(id, fn); return id; },
    unregister(id) { callbacks.delete(id); },
    deliver(batch) {
      for (const [id, payload] of batch) {
        const fn = callbacks.get(id);
        if (!fn) continue;
        try { fn(payload); } catch (error) { console.error(error); }
      }
    },
    // A message too large for one script arrives in pieces of its JSON text; the last one
    // names its callback.
    gather(piece, id) {
      pieces.push(piece);
      if (id === undefined) return;
      let message;
      try {
        message = JSON.parse(pieces.join(""));
      } finally {
        pieces.length = 0;
      }
      shell.deliver([[id, message]]);
    },
  };
  Object.defineProperty(window, "__corvaneShell", { value: Object.freeze(shell) });
})();)js";

}  // namespace corvane::shell
