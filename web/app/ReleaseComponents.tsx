// The release banner's list of what an update covers, each component with its installed
// version and state.

import { componentStateLabel, type ReleaseView } from "./release-status";

export function ReleaseComponents({ components }: { components: ReleaseView["components"] }) {
  return (
    <>
      <p>
        Updates cover the engine, dashboard, installed desktop package and extension. An open older interface must restart.
        Pending components stay listed until confirmed.
      </p>
      {components.map((component, index) => (
        // Engine data: ids are meant to be unique, but a repeated one must not break the list.
        <p key={index}>
          <strong>{component.label}</strong> · {component.installedVersion || "—"} · {componentStateLabel(component.state)}
          {component.message !== "" && <small> {component.message}</small>}
        </p>
      ))}
    </>
  );
}
