// The lint gate of the front end and of the tests' JavaScript (the window tests, the fake
// engine). scripts/lib.sh runs it from the project folder with this file as its config; run in
// web/, it checks the front end alone.

import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["**/node_modules/", "**/dist/", "build*/", ".tools/"] },
  js.configs.recommended,
  {
    files: ["**/*.{ts,tsx}"],
    extends: [tseslint.configs.recommended],
    plugins: { "react-hooks": reactHooks },
    languageOptions: { globals: globals.browser },
    rules: {
      // The rules of hooks and the dependency lists; the compiler-based rules of the plugin's
      // newer preset are left out: they judge code for the React Compiler, which we do not use.
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      // TypeScript already reports undefined names, with the types' knowledge of globals.
      "no-undef": "off",
      // A leading underscore marks a parameter or binding kept on purpose.
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" }],
      // A variable a callback reads before its one assignment cannot be a const.
      "prefer-const": ["error", { ignoreReadBeforeAssign: true }],
    },
  },
  {
    // The tests' fakes read the page's parsed messages as loosely as the tests need them.
    files: ["**/testing/**/*.ts"],
    rules: { "@typescript-eslint/no-explicit-any": "off" },
  },
  {
    // The tests' declaration of a JavaScript module's types.
    files: ["**/*.d.mts"],
    extends: [tseslint.configs.recommended],
  },
  {
    files: ["**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node } },
    rules: {
      "no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrors: "none" }],
    },
  },
  {
    // The fake engine's command is a script without an extension.
    files: ["tests/fake-engine/corvane"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // Window tests hand functions to the page to run there: they see the browser's globals.
    files: ["tests/window/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
