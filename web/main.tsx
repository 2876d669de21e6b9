// The page's entry: the stored appearance goes onto the document before the first render, so a
// light page never shows a dark first frame.
import "./shell/local-tasks";
import "./styles/index.css";
import { applyInitialTheme } from "./shell/appearance";
import { installBenchHooks } from "./shell/bench-hooks";
import { installFocusKeeper } from "./shell/focus-keeper";
import { mountApp } from "./shell/mount";

applyInitialTheme();
installBenchHooks();
installFocusKeeper();
mountApp();
