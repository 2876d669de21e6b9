// The page tools every window benchmark measures with, as a page function: page functions run
// in the page and cannot share code otherwise. Each benchmark adds its own to window.__benchTools.
//
// The longest task is measured by a chain of zero-delay timers: the longest gap between two
// of its callbacks (an upper bound, by the timer clamp).
export function installFrameTools() {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  window.__benchTools = {
    frame,
    /** Resolves with the time of the first frame at which `test` holds. */
    async untilFrame(test) {
      for (;;) {
        await frame();
        if (test()) return performance.now();
      }
    },
    /** Starts the longest-task probe; `stop()` answers the longest gap in ms. */
    probe() {
      let last = performance.now();
      let longest = 0;
      let running = true;
      const tick = () => {
        const now = performance.now();
        longest = Math.max(longest, now - last);
        last = now;
        if (running) setTimeout(tick, 0);
      };
      setTimeout(tick, 0);
      return {
        stop() {
          running = false;
          return Math.max(longest, performance.now() - last);
        },
      };
    },
  };
}

/**
 * Starts the client on the benchmark page, connected, with the frame tools and then TOOLS (the
 * benchmark's own page function) installed, and page scripts allowed LIMITMS: a long run on a
 * loaded machine may take longer than a test's script limit.
 */
export async function launchBench(desktop, { profile, env, tools, limitMs }) {
  const app = await desktop.launch({ program: "corvane-desktop", profile, env });
  await app.value(() => dispatchEvent(new Event("corvane-bench")));
  await app.waitFor(() => window.__corvaneBench && document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected",
  });
  await app.value(installFrameTools);
  await app.value(tools);
  await app.driver.manage().setTimeouts({ script: limitMs });
  return app;
}
