// The page's entry: the stored appearance goes onto the document before the first render, so a
// light page never shows a dark first frame.
import "./app/local-tasks";
import "./styles/index.css";
import { applyInitialTheme } from "./app/appearance";
import { installBenchHooks } from "./app/bench-hooks";
import { installFocusKeeper } from "./app/focus-keeper";
import { mountApp } from "./app/mount";

applyInitialTheme();
installBenchHooks();
installFocusKeeper();
mountApp();
