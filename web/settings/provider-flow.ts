// Watches one provider device sign-in: polls every 2 s without a deadline until the engine
// answers done or anything but pending, and cancels the flow on the engine exactly once,
// whichever way it ends.

import { errorText } from "../state";
import { answerError } from "./describe-error";
import type { ProviderApi, ProviderFlow } from "./providers-api";

const PROVIDER_POLL_MS = 2000;
const SIGN_IN_FAILED_TEXT = "Sign-in failed. Please try again.";
/**
 * A finished flow reconnects, which stops the engine: its cancel is given this long to reach the
 * engine first, so a silent engine cannot hold the reconnect back.
 */
const CANCEL_BEFORE_RECONNECT_MS = 2000;

export interface FlowEndings {
  done: () => void;
  /** The text to show; empty for none. */
  failed: (text: string) => void;
}

export interface FlowWatch {
  /** Ends the flow: no more polls, `oauth.cancel` sent (once, whoever calls); settles with its answer. */
  end: () => Promise<void>;
}

export function watchProviderFlow(api: ProviderApi, flow: ProviderFlow, endings: FlowEndings): FlowWatch {
  let ended: Promise<void> | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const end = () => {
    if (!ended) {
      clearTimeout(timer);
      ended = api.cancelFlow(flow.flowId);
    }
    return ended;
  };

  const poll = async () => {
    let answer: unknown;
    try {
      answer = await api.pollFlow(flow.flowId);
    } catch (failure) {
      if (ended) return;
      void end();
      endings.failed(errorText(failure));
      return;
    }
    if (ended) return;
    const status = (answer as { status?: unknown } | null)?.status;
    if (status === "pending") {
      timer = setTimeout(poll, PROVIDER_POLL_MS);
      return;
    }
    const cancelled = end();
    if (status !== "done") {
      endings.failed(answerError(answer) ?? SIGN_IN_FAILED_TEXT);
      return;
    }
    let grace: ReturnType<typeof setTimeout> | undefined;
    await Promise.race([cancelled, new Promise((resolve) => (grace = setTimeout(resolve, CANCEL_BEFORE_RECONNECT_MS)))]);
    clearTimeout(grace);
    endings.done();
  };

  timer = setTimeout(poll, PROVIDER_POLL_MS);
  return { end };
}
