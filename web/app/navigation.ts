// The navigation table and the footer's connection label.

import type { IconName } from "../chat/icons";
import type { AppState, PageId } from "../state";

export const navigationPages: ReadonlyArray<{ id: PageId; label: string; icon: IconName }> = [
  { id: "overview", label: "Overview", icon: "overview" },
  { id: "chat", label: "Chat", icon: "chat" },
  { id: "connection", label: "Connection", icon: "link" },
  { id: "messaging", label: "Messaging", icon: "messaging" },
  { id: "cron", label: "Scheduled jobs", icon: "history" },
  { id: "mcp", label: "MCP servers", icon: "connection" },
  { id: "activity", label: "Activity & logs", icon: "activity" },
];

export function connectionLabel({ status, busy }: Pick<AppState, "status" | "busy">): string {
  switch (status) {
    case "ready":
      return busy ? "Working" : "Connected";
    case "connecting":
      return "Connecting…";
    case "error":
      return "Needs attention";
    case "idle":
      return "Disconnected";
  }
}
