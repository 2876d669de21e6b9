// The three engine host commands behind an `EngineConnection`.

import { Channel, invoke } from "./host";
import type { EngineEvent, EngineLaunch, Preferences } from "./host-records";

export interface EngineHostLayer {
  /** Starts the engine; every event of this start reaches `onEvent`, in order. */
  start(preferences: Preferences, onEvent: (event: EngineEvent) => void): Promise<EngineLaunch>;
  /** Hands one ACP message (one line, no line feed) to the engine. */
  write(engineId: string, message: string): Promise<unknown>;
  stop(engineId: string): Promise<unknown>;
}

export const EngineHostBridge: EngineHostLayer = {
  async start(preferences, onEvent) {
    // Nothing that follows an engine's "exit" event matters, so its channel goes with it.
    const events: Channel<EngineEvent> = new Channel((event) => {
      onEvent(event);
      if (event.kind === "exit") events.close();
    });
    try {
      return await invoke<EngineLaunch>("engine_start", { ...preferences, events });
    } catch (failure) {
      events.close();
      throw failure;
    }
  },
  write(engineId, message) {
    return invoke("engine_write", { engineId, message });
  },
  stop(engineId) {
    return invoke("engine_stop", { engineId });
  },
};
