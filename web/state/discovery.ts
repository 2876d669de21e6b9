// Engine discovery: the newest `engine_discover` answer, kept in `discoveryStore`.

import { invoke } from "./host";
import type { DiscoveryReport } from "./host-records";
import { discoveryStore, errorText } from "./stores";

let discoveryRequestCounter = 0;

/** Finds engine installations for the folder; the newest call wins whatever order answers come in. */
export async function discoverEngines(folder?: string | null): Promise<void> {
  const request = ++discoveryRequestCounter;
  const { error: _cleared, ...shown } = discoveryStore.get();
  discoveryStore.set({ ...shown, loading: true });
  try {
    const result = await invoke<DiscoveryReport>("engine_discover", { cwd: folder ? folder : null });
    if (request === discoveryRequestCounter) discoveryStore.set({ loading: false, result });
  } catch (failure) {
    if (request === discoveryRequestCounter) discoveryStore.set({ loading: false, error: errorText(failure) });
  }
}
