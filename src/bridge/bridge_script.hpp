// The script the shell injects into every page at document start: the page's one road to
// the host's commands, and the receiving end of host-to-page messages. Its hash is allowed by
// the page's script-src.
//
// Every call carries the page key, a secret of this run that only this script holds: a frame
// of the page (about:blank, srcdoc), which can reach the script message handler on its own,
// cannot make a call the host answers.
#pragma once

#include <string>
#include <string_view>

#include "bridge/call_message.hpp"

namespace corvane::bridge {

// The bodies of the host's calls into the page (PageCall), the same whatever the messages.
inline constexpr std::string_view DELIVER_BODY = "window.__corvaneShell.deliver(JSON.parse(text));";
inline constexpr std::string_view GATHER_BODY = "window.__corvaneShell.gather(text);";
inline constexpr std::string_view GATHER_LAST_BODY = "window.__corvaneShell.gather(text, callback);";

inline constexpr std::string_view PAGE_KEY_PLACEHOLDER = "@PAGE_KEY@";
inline constexpr std::string_view TEST_SEAMS_PLACEHOLDER = "/*@TEST_SEAMS@*/";

inline constexpr std::string_view bridge_script_template = R"js((() => {
  if (window.__corvaneShell) return;
  const PAGE_KEY = "@PAGE_KEY@";
  // Taken before any script of the page runs, so that none can stand in for them.
  const door = window.webkit.messageHandlers.corvane;
  const post = door.postMessage.bind(door);
  const stringify = JSON.stringify;
  const callbacks = new Map();
  const pieces = [];
  let next = 1;
  // A call with a text argument of this length or more posts that text as it is, beside the
  // call's JSON text without it, so that the page never escapes it into JSON and the host
  // never parses it.
  const TEXT_BESIDE_FROM_LENGTH = 64 * 1024;
  // The host refuses a larger message without reading it (a text never takes fewer UTF-8 bytes
  // than UTF-16 units); the page does not even post it.
  const MAX_CALL_BYTES = @MAX_CALL_BYTES@;
  const TOO_LARGE = "@CALL_TOO_LARGE_TEXT@";
  // Only the keys of a plain object are what its JSON text holds.
  const isPlain = (args) => args !== null && typeof args === "object" && Object.getPrototypeOf(args) === Object.prototype;
  const largeText = (args) => {
    if (!isPlain(args)) return undefined;
    let found;
    for (const [key, value] of Object.entries(args)) {
      // UTF-8 cannot hold a lone surrogate, so text with one keeps the JSON text, where the
      // host refuses it as before.
      if (typeof value !== "string" || value.length < TEXT_BESIDE_FROM_LENGTH || !/^\w+$/.test(key)) continue;
      if (value.isWellFormed() && (!found || value.length > args[found].length)) found = key;
    }
    return found;
  };
  // After the page key: a line feed, the argument's key, a line feed, the call's JSON text
  // (which never holds a raw line feed), a line feed and the text.
  const postWithText = (cmd, args, key) => {
    const rest = { ...args };
    delete rest[key];
    const message = PAGE_KEY + "\n" + key + "\n" + stringify({ cmd, args: rest }) + "\n" + args[key];
    if (message.length > MAX_CALL_BYTES) throw new Error(TOO_LARGE);
    return post(message);
  };
  const postCall = (cmd, args) => {
    const message = PAGE_KEY + stringify({ cmd, args });
    if (message.length > MAX_CALL_BYTES) throw new Error(TOO_LARGE);
    return post(message);
  };
  const shell = {
    async invoke(cmd, args = {}) {
      const key = largeText(args);
      const reply = await (key === undefined ? postCall(cmd, args) : postWithText(cmd, args, key));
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
    // A message too large for one call arrives in pieces of its JSON text; the last one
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

// Only in builds driven by the window tests: the door with a message of the test's own making
// (a text gets the page key in front), so that malformed messages can be posted.
inline constexpr std::string_view bridge_test_seams = R"js(
    postRaw(message) { return post(typeof message === "string" ? PAGE_KEY + message : message); },)js";

inline std::string bridge_script(std::string_view page_key, bool test_seams) {
    std::string script(bridge_script_template);
    const auto fill = [&](std::string_view placeholder, std::string_view value) {
        script.replace(script.find(placeholder), placeholder.size(), value);
    };
    fill(PAGE_KEY_PLACEHOLDER, page_key);
    fill("@MAX_CALL_BYTES@", std::to_string(MAX_CALL_BYTES));
    fill("@CALL_TOO_LARGE_TEXT@", CALL_TOO_LARGE_TEXT);  // plain text: no quote or backslash in it
    fill(TEST_SEAMS_PLACEHOLDER, test_seams ? bridge_test_seams : "");
    return script;
}

}  // namespace corvane::bridge
