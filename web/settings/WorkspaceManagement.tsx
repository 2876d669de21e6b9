// The frame of the three profile pages: the heading, and the page's workspace only while the
// engine connection is ready. Leaving the ready state removes the workspace with its state.

import { activePage } from "../state";
import { useAppFields } from "../chat/use-app-fields";
import { MessagingWorkspace } from "./MessagingWorkspace";
import { ResourceWorkspace } from "./ResourceWorkspace";
import { openExternalLink, workspaceRequest } from "./workspace-request";

export type WorkspacePage = "messaging" | "cron" | "mcp";

const workspacePageTitles: Record<WorkspacePage, string> = {
  messaging: "Messaging",
  cron: "Scheduled jobs",
  mcp: "MCP servers",
};

export function WorkspaceManagement({ kind }: { kind: WorkspacePage }) {
  const { status } = useAppFields("status");
  return (
    <section className="page-content workspace-management">
      <div className="page-heading">
        <div>
          <p className="eyebrow">YOUR CORVANE PROFILE</p>
          <h1>{workspacePageTitles[kind]}</h1>
          <p>Shared with your CLI and local dashboard. Changes stay in the connected engine’s profile.</p>
        </div>
      </div>
      {status === "ready" ? (
        kind === "messaging" ? (
          <MessagingWorkspace request={workspaceRequest} openLink={openExternalLink} />
        ) : (
          <ResourceWorkspace kind={kind} request={workspaceRequest} openLink={openExternalLink} />
        )
      ) : (
        <div className="status-card">
          <p>Connect your Corvane engine to manage this workspace.</p>
          <button type="button" className="primary" onClick={() => activePage.set("connection")}>
            Manage connection
          </button>
        </div>
      )}
    </section>
  );
}
