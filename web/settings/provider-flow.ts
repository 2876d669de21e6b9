// Watches one provider device sign-in: polls every 2 s without a deadline until the engine
// answers done or anything but pending, and cancels the flow on the engine exactly once,
// whichever way it ends.

import { errorText } from "../state";
import { answerError } from "./describe-error";
import type { ProviderApi, ProviderFlow } from "./providers-api";

export const PROVIDER_POLL_MS = 2000;
export const SIGN_IN_FAILED_TEXT = "Sign-in failed. Please try again.";

export interface FlowEndings {
  done: () => void;
  /** The text to show; empty for none. */
  failed: (text: string) => void;
}

export interface FlowWatch {
  /** Ends the flow: no more polls, `oauth.cancel` sent (once, whoever calls). */
  end: () => void;
}

export function watchProviderFlow(api: ProviderApi, flow: ProviderFlow, endings: FlowEndings): FlowWatch {
  let ended = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const end = () => {
    if (ended) return;
    ended = true;
    clearTimeout(timer);
    void api.cancelFlow(flow.flowId);
  };

  const poll = async () => {
    let answer: unknown;
    try {
      answer = await api.pollFlow(flow.flowId);
    } catch (failure) {
      if (ended) return;
      end();
      endings.failed(errorText(failure));
      return;
    }
    if (ended) return;
    const status = (answer as { status?: unknown } | null)?.status;
    if (status === "pending") {
      timer = setTimeout(poll, PROVIDER_POLL_MS);
      return;
    }
    end();
    if (status === "done") endings.done();
    else endings.failed(answerError(answer) ?? SIGN_IN_FAILED_TEXT);
  };

  timer = setTimeout(poll, PROVIDER_POLL_MS);
  return { end };
}
