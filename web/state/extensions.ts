// The one door through which the rest of the front end reaches the product's extension methods.

import { isMethodNotFound, NotOfferedError, notOfferedText } from "./agent-failures";
import { isCorvaneAgent } from "./agent-choice";
import { controller } from "./controller-state";

const NOT_CONNECTED_TEXT = "Connect the engine first.";

/**
 * Calls the extension `name` (90 s limit); a text `error` in its result is the failure. An
 * engine without the extension fails with a plain text of ours, not the protocol's.
 */
export async function callExtension(name: string, params: unknown = {}): Promise<unknown> {
  const connection = controller.current;
  if (!connection) throw new Error(NOT_CONNECTED_TEXT);
  // Only the Corvane engine has the product's extensions: another agent is not asked.
  if (!isCorvaneAgent()) throw new NotOfferedError(notOfferedText(name, params));
  try {
    return await connection.extension(name, params);
  } catch (failure) {
    if (isMethodNotFound(failure)) throw new NotOfferedError(notOfferedText(name, params));
    throw failure;
  }
}
