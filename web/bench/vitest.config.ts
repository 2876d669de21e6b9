import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The benchmark runs in the same DOM as the tests and prints only its figures (and failures).
// React in its production build, as the client ships it: the development build's checks
// would dominate the figures.
process.env.NODE_ENV = "production";

export default defineConfig({
  mode: "production",
  root: fileURLToPath(new URL("..", import.meta.url)),
  test: {
    environment: "happy-dom",
    include: ["bench/**/*.bench.ts", "bench/**/*.bench.tsx"],
    testTimeout: 600_000,
    reporters: [
      {
        onUserConsoleLog(log) {
          process.stdout.write(log.content);
        },
        onTestCaseResult(testCase) {
          const result = testCase.result();
          if (result.state !== "failed") return;
          for (const error of result.errors ?? []) process.stderr.write(`${testCase.name}: ${error.stack ?? error.message}\n`);
        },
      },
    ],
  },
});
