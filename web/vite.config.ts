import { defineConfig } from "vitest/config";

// The build output is embedded into the host executable, which serves it from its own
// origin; no development server is part of a normal run.
export default defineConfig({
  root: ".",
  base: "/",
  build: {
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
