import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { activePage, patchState } from "../state";
import { resetStores, READY } from "../chat/testing/stores";
import { BittensorCard } from "./BittensorCard";
import { scriptedRequest } from "./testing/scripted-request";

const engine = vi.hoisted(() => ({ request: vi.fn() }));
vi.mock("./workspace-request", async (real) => ({
  ...(await real<typeof import("./workspace-request")>()),
  workspaceRequest: engine.request,
}));
const { WorkspaceManagement } = await import("./WorkspaceManagement");

beforeEach(() => {
  resetStores(READY);
  engine.request.mockReset().mockResolvedValue({ jobs: [], platforms: [] });
});
afterEach(() => resetStores());

describe("the profile page frame", () => {
  it.each([
    ["messaging", "Messaging", "/api/messaging/platforms"],
    ["cron", "Scheduled jobs", "/api/cron/jobs"],
    ["mcp", "MCP servers", "/api/mcp/servers"],
  ] as const)("%s: heading and its workspace while ready", async (kind, title, path) => {
    render(<WorkspaceManagement kind={kind} />);
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe(title);
    expect(document.querySelector(".page-heading .eyebrow")?.textContent).toBe("YOUR CORVANE PROFILE");
    await waitFor(() => expect(engine.request).toHaveBeenCalledWith(path));
  });

  it("without a ready engine shows the connect notice; a return to ready loads a fresh workspace", async () => {
    render(<WorkspaceManagement kind="cron" />);
    await waitFor(() => expect(engine.request).toHaveBeenCalledTimes(1));
    fireEvent.click(screen.getByRole("button", { name: "Add job" }));
    act(() => patchState({ status: "connecting" }));
    expect(document.querySelector("form")).toBeNull();
    expect(screen.getByText("Connect your Corvane engine to manage this workspace.")).toBeTruthy();
    act(() => patchState({ status: "ready" }));
    await waitFor(() => expect(engine.request).toHaveBeenCalledTimes(2));
    expect(document.querySelector("form")).toBeNull();
    act(() => patchState({ status: "idle" }));
    fireEvent.click(screen.getByRole("button", { name: "Manage connection" }));
    expect(activePage.get()).toBe("connection");
  });
});

describe("the Bittensor card", () => {
  afterEach(cleanup);

  it("connects with replace false, shows the answer's message, reads again and reports the connect", async () => {
    let configured = false;
    const dashboard = scriptedRequest({
      "GET /api/mcp/bittensor": () => ({ signed_in: true, configured, access_url: "https://example.com/access" }),
      "POST /api/mcp/bittensor/connect": () => {
        configured = true;
        return { message: "Connected <b>now</b>." };
      },
    });
    const onConnected = vi.fn();
    render(<BittensorCard request={dashboard.request} onConnected={onConnected} />);
    const button = await screen.findByRole("button", { name: "Connect Bittensor MCP" });
    expect(button.className).toBe("primary");
    expect(screen.getByText(/^Signed in as your account\./)).toBeTruthy();
    const access = screen.getByRole("link", { name: "Get access" });
    expect([access.getAttribute("href"), access.getAttribute("target"), access.getAttribute("rel")]).toEqual([
      "https://example.com/access",
      "_blank",
      "noreferrer",
    ]);
    fireEvent.click(button);
    expect(button.textContent).toBe("Connecting…");
    expect((await screen.findByRole("status")).textContent).toBe("Connected <b>now</b>.");
    expect(await screen.findByRole("button", { name: "Reconnect" })).toHaveProperty("className", "");
    expect(onConnected).toHaveBeenCalledTimes(1);
    expect(dashboard.changes()).toEqual([{ method: "POST", path: "/api/mcp/bittensor/connect", body: { label: "Corvane", replace: false } }]);
    expect(screen.queryByText(/Needs active access/)).toBeNull();
  });

  it("a failed read keeps the last status; without one it says the engine cannot report it", async () => {
    let fail = true;
    const dashboard = scriptedRequest({
      "GET /api/mcp/bittensor": () => {
        if (fail) throw new Error("No dashboard route");
        return { signed_in: true, configured: true, email: "me@example.com" };
      },
      "POST /api/mcp/bittensor/connect": () => {
        fail = true;
        return {};
      },
    });
    render(<BittensorCard request={dashboard.request} />);
    expect(await screen.findByText(/^This engine cannot report the Bittensor MCP connection\./)).toBeTruthy();
    expect(screen.queryByRole("alert")).toBeNull();
    cleanup();
    fail = false;
    render(<BittensorCard request={dashboard.request} />);
    fireEvent.click(await screen.findByRole("button", { name: "Reconnect" }));
    expect((await screen.findByRole("alert")).textContent).toBe("No dashboard route");
    expect(screen.getByText(/^Connected with me@example.com\./)).toBeTruthy();
  });

  it("opens the access page through the opener and shows its failure", async () => {
    const dashboard = scriptedRequest({ "GET /api/mcp/bittensor": { signed_in: false, access_url: "javascript:alert(1)" } });
    const openLink = vi.fn(() => Promise.reject(new Error("Only HTTP and HTTPS links can be opened.")));
    render(<BittensorCard request={dashboard.request} openLink={openLink} />);
    const access = await screen.findByText("Get access");
    expect(access.getAttribute("href")).toBeNull();
    fireEvent.click(access);
    expect(openLink).toHaveBeenCalledWith("javascript:alert(1)");
    expect((await screen.findByRole("alert")).textContent).toBe("Only HTTP and HTTPS links can be opened.");
    expect(screen.queryByRole("button")).toBeNull();
  });
});
