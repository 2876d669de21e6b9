// The script the shell injects into every page at document start: the receiving end of
// host-to-page messages. Its hash is allowed by the page's script-src.
#pragma once

namespace corvane::shell {

inline constexpr const char* bridge_script = R"js((() => {
  if (window.__corvaneShell) return;
  const callbacks = new Map();
  let next = 1;
  const shell = {
    register(fn) { const id = next++; callbacks.set(id, fn); return id; },
    unregister(id) { callbacks.delete(id); },
    deliver(batch) {
      for (const [id, payload] of batch) {
        const fn = callbacks.get(id);
        if (!fn) continue;
        try { fn(payload); } catch (error) { console.error(error); }
      }
    },
  };
  Object.defineProperty(window, "__corvaneShell", { value: Object.freeze(shell) });
})();)js";

}  // namespace corvane::shell
