// The device-code sign-in: start the login, show the code, poll until the engine's verdict or
// the code's expiry. The view owns the state; this owns the order of the steps.

import { answerError, describeError } from "./describe-error";
import { loginPollState, type AccountApi, type LoginPoll, type LoginStart } from "./account-api";

export const EXPIRED_TEXT = "That code expired. Start again.";
export const CANCELLED_TEXT = "Sign-in was cancelled.";
export const INCOMPLETE_START_TEXT = "The engine sent an incomplete sign-in code. Start again.";

/** Timers fire at once beyond this delay, which would turn a huge interval into a poll loop. */
const LONGEST_TIMER_MS = 2_147_483_647;

export interface SignInFlowHooks {
  api: AccountApi;
  openLink?: (url: string) => void;
  onSignedIn: () => void;
  /** False once the view has gone away: the flow then stops and changes nothing. */
  alive: () => boolean;
  /** The code to show, or null to show the Sign in button again. */
  showFlow: (flow: LoginStart | null) => void;
  showError: (text: string) => void;
}

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, Math.min(ms, LONGEST_TIMER_MS)));

const isText = (value: unknown): value is string => typeof value === "string";
const isSeconds = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);

/** The start answer, or a failure: its `error`, or the incomplete-code text for missing or mistyped fields. */
function readStart(answer: unknown): LoginStart {
  const error = answerError(answer);
  if (error) throw new Error(error);
  const start = (answer ?? {}) as Partial<LoginStart>;
  if (
    !isText(start.userCode) ||
    !isText(start.verificationUrl) ||
    !isText(start.deviceCode) ||
    !isSeconds(start.expiresIn) ||
    !isSeconds(start.interval)
  ) {
    throw new Error(INCOMPLETE_START_TEXT);
  }
  return start as LoginStart;
}

/** Runs one sign-in from the start call to its ending; never rejects. */
export async function runSignInFlow({ api, openLink, onSignedIn, alive, showFlow, showError }: SignInFlowHooks): Promise<void> {
  try {
    const flow = readStart(await api.start());
    if (!alive()) return;
    showFlow(flow);
    if (openLink) openLink(flow.verificationUrl);
    // The code's lifetime runs from the answer's arrival.
    const deadline = Date.now() + flow.expiresIn * 1000;
    const pauseMs = Math.max(1, flow.interval) * 1000;
    while (alive() && Date.now() < deadline) {
      await pause(pauseMs);
      if (!alive()) return;
      const answer = await api.poll(flow.deviceCode);
      if (!alive()) return;
      const verdict = loginPollState(answer as LoginPoll | null);
      if (verdict === "done") {
        onSignedIn();
        return;
      }
      if (verdict === "restart") {
        const error = answerError(answer);
        showFlow(null);
        const expired = (answer as { status?: unknown } | null)?.status === "expired";
        showError(error ? error : expired ? EXPIRED_TEXT : CANCELLED_TEXT);
        return;
      }
    }
    if (!alive()) return;
    showFlow(null);
    showError(EXPIRED_TEXT);
  } catch (failure) {
    if (!alive()) return;
    showFlow(null);
    showError(describeError(failure));
  }
}
