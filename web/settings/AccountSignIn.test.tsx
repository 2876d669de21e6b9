import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AccountApi } from "./account-api";
import { AccountSignIn } from "./AccountSignIn";

vi.mock("../state", () => ({ callExtension: vi.fn() }));

const START = {
  userCode: "<b>FAKE-1001</b>",
  verificationUrl: "https://example.invalid/device",
  deviceCode: "device-1",
  expiresIn: 600,
  interval: 1,
};

let api: { start: ReturnType<typeof vi.fn>; poll: ReturnType<typeof vi.fn> };

beforeEach(() => {
  vi.useFakeTimers();
  api = { start: vi.fn(async () => START), poll: vi.fn(async () => ({ status: "pending" })) };
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const show = (props: { openLink?: (url: string) => void; onSignedIn?: () => void } = {}) =>
  render(<AccountSignIn api={api as unknown as AccountApi} onSignedIn={props.onSignedIn ?? vi.fn()} openLink={props.openLink} />);
const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const signIn = () => fireEvent.click(screen.getByRole("button", { name: "Sign in" }));

describe("AccountSignIn", () => {
  it("shows the code as text, opens the page at once and again on request, and hands over when approved", async () => {
    const openLink = vi.fn();
    const onSignedIn = vi.fn();
    api.poll.mockResolvedValueOnce({ status: "pending" }).mockResolvedValueOnce({ status: "approved" });
    const { container } = show({ openLink, onSignedIn });
    expect(screen.getByRole("region", { name: "Sign in to Corvane" }).className).toBe("settings-panel account-sign-in");
    signIn();
    await advance(0);
    const code = container.querySelector(".account-code")!;
    expect(code.textContent).toBe("<b>FAKE-1001</b>");
    expect(code.querySelector("b")).toBeNull();
    expect(openLink).toHaveBeenCalledWith(START.verificationUrl);
    fireEvent.click(screen.getByRole("button", { name: "Open the sign-in page again" }));
    expect(openLink).toHaveBeenCalledTimes(2);
    expect(screen.getByText(/· Waiting for approval…$/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Sign in" })).toBeNull();
    await advance(2000);
    expect(onSignedIn).toHaveBeenCalledTimes(1);
  });

  it("is Starting… and disabled until the start answers", async () => {
    let answer!: (value: unknown) => void;
    api.start.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    show();
    signIn();
    const button = screen.getByRole("button", { name: "Starting…" }) as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    await act(async () => answer(START));
    expect(screen.queryByRole("button", { name: /Starting/ })).toBeNull();
  });

  it.each([
    ["a web address", START.verificationUrl, START.verificationUrl],
    ["a script address", "javascript:alert(1)", null],
  ])("without openLink offers a link in a new context for %s", async (_, verificationUrl, href) => {
    api.start.mockResolvedValue({ ...START, verificationUrl });
    show();
    signIn();
    await advance(0);
    const link = screen.getByText("Open the sign-in page");
    expect([link.getAttribute("href"), link.getAttribute("target"), link.getAttribute("rel")]).toEqual([href, "_blank", "noopener noreferrer"]);
  });

  it("a failure brings the Sign in button back with the text, cleared by the next start", async () => {
    api.poll.mockRejectedValue(new Error("The engine disconnected. Refresh to reconnect your chat."));
    show({ openLink: vi.fn() });
    signIn();
    await advance(1000);
    expect(screen.getByRole("alert").textContent).toBe("The engine disconnected. Refresh to reconnect your chat.");
    expect(screen.getByRole("alert").className).toBe("error");
    api.start.mockReturnValue(new Promise(() => {}));
    signIn();
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("stops polling when it goes away mid-flow", async () => {
    const { unmount } = show({ openLink: vi.fn() });
    signIn();
    await advance(1000);
    expect(api.poll).toHaveBeenCalledTimes(1);
    unmount();
    await advance(5000);
    expect(api.poll).toHaveBeenCalledTimes(1);
  });
});
