// Stand-ins for the pages, the release notice, the sign-in view and the Settings dialog that
// are not built yet. Each keeps the name and properties the root shell mounts it with, so
// replacing one is a change of import.

export function ReleaseNotice() {
  return null;
}

function EmptyPage() {
  return <section className="page-content" />;
}

export function OverviewPage(_: { providers: () => void }) {
  return <EmptyPage />;
}

export function ConnectionPage() {
  return <EmptyPage />;
}

export function ActivityPage() {
  return <EmptyPage />;
}

export { WorkspaceManagement } from "../settings/WorkspaceManagement";

export { AccountSignIn } from "../settings/AccountSignIn";
export { SettingsDialog } from "../settings/SettingsDialog";

/** The installed engines to pick from; the Settings dialog shows it above its path field. */
export function EngineDiscovery(_: { value: string; cwd: string; disabled: boolean; select: (executable: string) => void }) {
  return null;
}
