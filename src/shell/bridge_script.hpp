// The script the shell injects into every page at document start: the page's one road to
// the host's commands, and the receiving end of host-to-page messages. Its hash is allowed by
// the page's script-src.
//
// Every call carries the page key, a secret of this run that only this script holds: a frame
// of the page (about:blank, srcdoc), which can reach the script message handler and the IPC
// endpoint on its own, cannot make a call the host answers.
#pragma once

#include <string>
#include <string_view>

namespace corvane::shell {

inline constexpr std::string_view PAGE_KEY_PLACEHOLDER = "@PAGE_KEY@";
inline constexpr std::string_view TEST_SEAMS_PLACEHOLDER = "/*@TEST_SEAMS@*/";

inline constexpr std::string_view bridge_script_template = R"js((() => {
  if (window.__corvaneShell) return;
  const PAGE_KEY = "@PAGE_KEY@";
  // Taken before any script of the page runs, so that none can stand in for them.
  const door = window.webkit.messageHandlers.corvane;
  const post = door.postMessage.bind(door);
  const send = window.fetch.bind(window);
  const stringify = JSON.stringify;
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
  // The request's settings are read with no prototype in the way, so no getter of the page
  // sees its body.
  const postBody = async (path, body, method = "POST") => {
    const init = Object.assign(Object.create(null), {
      method,
      headers: { "Content-Type": "text/plain;charset=UTF-8" },
      body: method === "POST" ? body : undefined,
    });
    const response = await send(ENDPOINT + path, init);
    const text = await response.text();
    if (!response.ok) throw new Error(text);
    return text;
  };
  const postWithText = (cmd, args, key) => {
    const rest = { ...args };
    delete rest[key];
    return postBody(key, PAGE_KEY + stringify({ cmd, args: rest }) + "\n" + args[key]);
  };
  const shell = {
    async invoke(cmd, args = {}) {
      const key = largeText(args);
      const reply = key === undefined
        ? await post(PAGE_KEY + stringify({ cmd, args }))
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
    /*@TEST_SEAMS@*/
  };
  Object.defineProperty(window, "__corvaneShell", { value: Object.freeze(shell) });
})();)js";

// Only in builds driven by the window tests: the two doors with a message of the test's own
// making (a text gets the page key in front), so that malformed messages can be posted.
inline constexpr std::string_view bridge_test_seams = R"js(
    postRaw(message) { return post(typeof message === "string" ? PAGE_KEY + message : message); },
    postRawBody(path, method, body) {
      return postBody(path, typeof body === "string" ? PAGE_KEY + body : body instanceof Uint8Array
        ? new Uint8Array([...new TextEncoder().encode(PAGE_KEY), ...body]) : body, method)
        .then((text) => ({ ok: true, text }), (error) => ({ ok: false, text: error.message }));
    },)js";

inline std::string bridge_script(std::string_view page_key, bool test_seams) {
    std::string script(bridge_script_template);
    script.replace(script.find(PAGE_KEY_PLACEHOLDER), PAGE_KEY_PLACEHOLDER.size(), page_key);
    script.replace(script.find(TEST_SEAMS_PLACEHOLDER), TEST_SEAMS_PLACEHOLDER.size(), test_seams ? bridge_test_seams : "");
    return script;
}

}  // namespace corvane::shell
