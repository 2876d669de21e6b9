// The release-status record the engine prints, read defensively: it is engine data, so every
// field may be missing or of another type, and then counts as its default.

import { plainText } from "../settings/describe-error";

interface ReleaseComponent {
  id: string;
  label: string;
  installedVersion: string;
  state: string;
  message: string;
}

/** The fields the notice reads, each with its default filled in. */
export interface ReleaseView {
  currentVersion: string;
  latestVersion: string;
  latestNotes: string;
  updateAvailable: boolean;
  components: ReleaseComponent[];
  running: boolean;
  receiptError: string;
  error: string;
}

function record(value: unknown): Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : {};
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

export function readReleaseStatus(status: unknown): ReleaseView {
  const fields = record(status);
  const receipt = record(fields.receipt);
  const components = Array.isArray(fields.components) ? fields.components : [];
  return {
    currentVersion: text(fields.current_version),
    latestVersion: text(fields.latest_version),
    latestNotes: text(fields.latest_notes),
    updateAvailable: fields.update_available === true,
    components: components.map((entry) => {
      const component = record(entry);
      return {
        id: text(component.id),
        label: text(component.label),
        installedVersion: text(component.installed_version),
        state: text(component.state),
        message: text(component.message),
      };
    }),
    running: receipt.running === true,
    receiptError: text(receipt.error),
    error: text(fields.error),
  };
}

export function releaseNeedsAttention(status: unknown): boolean {
  const view = readReleaseStatus(status);
  if (view.running) return false;
  return view.updateAvailable || view.components.some(({ state }) => state === "restart_required" || state === "installing");
}

const stateLabels: Record<string, string> = {
  current: "Up to date",
  update_available: "Update available",
  restart_required: "Restart required",
  installing: "Installer running",
  pending: "Action required",
  failed: "Update failed",
  package_unavailable: "Package not published",
  not_detected: "Not detected",
  unknown: "Check unavailable",
};

/** The label of a component state; an unknown state is shown as it came. */
export function componentStateLabel(state: string): string {
  return Object.hasOwn(stateLabels, state) ? stateLabels[state] : state;
}

/**
 * At most one run of `task` in flight. A forced request during an unforced run waits for it and
 * then makes one forced run, which later forced requests share; any other request shares the
 * run in flight.
 */
export function singleFlight<T>(task: (force: boolean) => Promise<T>): (force?: boolean) => Promise<T> {
  let flight: { promise: Promise<T>; forced: boolean } | null = null;
  let forcedNext: Promise<T> | null = null;

  const run = (force = false): Promise<T> => {
    if (flight === null) {
      let promise: Promise<T>;
      try {
        promise = Promise.resolve(task(force));
      } catch (failure) {
        promise = Promise.reject(failure);
      }
      const current = { forced: force, promise };
      flight = current;
      const settle = () => {
        if (flight === current) flight = null;
      };
      current.promise.then(settle, settle);
      return current.promise;
    }
    if (force && !flight.forced) {
      if (forcedNext === null) {
        const settled = flight.promise.then(
          () => {},
          () => {},
        );
        forcedNext = settled.then(() => {
          forcedNext = null;
          return run(true);
        });
      }
      return forcedNext;
    }
    return flight.promise;
  };
  return run;
}

/**
 * The notice's own failure text: a host command's rejection is its text unchanged; another
 * error object reads "Name: message".
 */
export function releaseFailureText(failure: unknown): string {
  if (failure instanceof Error) {
    // The bridge turns a host command's rejection into a plain Error holding the host's text.
    return failure.name === "Error" ? failure.message : `${failure.name}: ${failure.message}`;
  }
  return plainText(failure);
}
