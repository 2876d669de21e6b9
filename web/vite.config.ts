import { createLogger } from "vite";
import { defineConfig } from "vitest/config";

// A CI build fails on any warning of the front end's build, as it does on the compiler's.
const logger = createLogger("warn");
const warn = logger.warn.bind(logger);
logger.warn = (message, options) => {
  warn(message, options);
  if (process.env.CI === "true") process.exitCode = 1;
};

// The build output is embedded into the host executable, which serves it from its own
// origin; no development server is part of a normal run.
export default defineConfig({
  root: ".",
  base: "/",
  customLogger: logger,
  build: {
    // The page is one script by design (the executable embeds and serves exactly the three
    // assets of index.html, from memory, with no network): splitting would only add files.
    // The bundle is about 540 kB; the limit leaves room to grow and still catches a runaway.
    chunkSizeWarningLimit: 1024,
    outDir: "dist",
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
  },
  // The Markdown worker is a module of its own, served from the page's origin.
  worker: { format: "es" },
  test: {
    environment: "happy-dom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "dist/**"],
    // The tests have no workers: Markdown converts in a stand-in (chat/testing).
    setupFiles: ["chat/testing/conversion-worker.ts"],
    // A limit only bounds a hang: CPU-heavy correctness tables outgrow the 5 s default on a
    // loaded machine.
    testTimeout: 30_000,
  },
});
