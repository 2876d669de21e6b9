// One client per test file, started on a workspace with the fake engine and connected, and
// quit at the end with a check that it left nothing running.
import { after, before } from "node:test";
import { fakeEngineWorkspace, quitAndStop, startDesktop } from "./harness.mjs";

/**
 * Registers the file's start and end; `ready` is given the client once it is connected.
 * env: extra environment for the client (and so for its engine).
 */
export function useConnectedApp(ready, { env } = {}) {
  const session = { desktop: null, app: null };
  before(async () => {
    session.desktop = await startDesktop();
    const { profile } = fakeEngineWorkspace(session.desktop);
    session.app = await session.desktop.launch({ profile, env });
    await session.app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
      what: "connected to the engine",
    });
    await ready(session.app);
  });
  after(() => quitAndStop(session.desktop, session.app));
  return session;
}
