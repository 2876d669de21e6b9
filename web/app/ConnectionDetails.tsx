// The Connection page's card of what the connection uses now: transport, engine, agent and
// workspace, and who manages the credentials.

import { useAppFields } from "../chat/use-app-fields";
import { agentLabelFor, chosenAgentName } from "../state";

export function ConnectionDetails() {
  const { preferences, engine, agent, agentChoice } = useAppFields("preferences", "engine", "agent", "agentChoice");
  const agentLabel = agentLabelFor({ agentChoice, agent });
  const agentName = chosenAgentName({ agentChoice, agent });
  const corvaneChosen = agentChoice.kind === "corvane";
  return (
    <article className="setup-card engine-details">
      <h2>Connection details</h2>
      <dl>
        <dt>Transport</dt>
        <dd>Local · Native ACP</dd>
        <dt>Engine</dt>
        <dd>{engine || "Not connected"}</dd>
        {agentLabel !== undefined && (
          <>
            <dt>Agent</dt>
            <dd>{agentLabel}</dd>
          </>
        )}
        <dt>Workspace</dt>
        <dd>{preferences.cwd || "Not selected"}</dd>
      </dl>
      <p className="muted">
        {corvaneChosen
          ? "Provider credentials, tools, MCP servers, and conversation state are managed by your Corvane engine."
          : `Credentials, tools and conversation state are managed by ${agentName}.`}
      </p>
    </article>
  );
}
