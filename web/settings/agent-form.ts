// The agent form's values and how they become the saved choice: arguments one per line, and a
// variable's value kept only in the form until it is saved (a secret's goes to the host's
// secret store, and an empty secret field keeps the value stored before).

import { CORVANE_CHOICE, isSecretName, type AgentChoice, type AgentVariable, type FoundAgent } from "../state";

export interface VariableRow {
  name: string;
  value: string;
  secret: boolean;
  /** A secret whose value the host keeps already. */
  kept: boolean;
}

export interface AgentForm {
  /** "corvane", "custom", or "found:" and a well-known agent's id. */
  pick: string;
  name: string;
  command: string;
  args: string;
  variables: VariableRow[];
}

export function formOf(choice: AgentChoice, found: FoundAgent[]): AgentForm {
  if (choice.kind === "corvane") return { pick: "corvane", name: "", command: "", args: "", variables: rowsOf(choice.env) };
  const known = found.find((agent) => agent.command === choice.command && agent.args.join("\n") === choice.args.join("\n"));
  return {
    pick: known ? `found:${known.id}` : "custom",
    name: choice.name,
    command: choice.command,
    args: choice.args.join("\n"),
    variables: rowsOf(choice.env),
  };
}

function rowsOf(env: AgentVariable[]): VariableRow[] {
  return env.map((variable) => ({
    name: variable.name,
    value: variable.value ?? "",
    secret: variable.secret,
    kept: variable.kept === true,
  }));
}

/** The form after a pick: a well-known agent fills its name, command and arguments. */
export function withPick(form: AgentForm, pick: string, found: FoundAgent[]): AgentForm {
  const known = found.find((agent) => `found:${agent.id}` === pick);
  if (known) return { ...form, pick, name: known.name, command: known.command, args: known.args.join("\n") };
  return { ...form, pick };
}

/** The choice to save; rows without a name are left out. */
export function choiceOf(form: AgentForm): AgentChoice {
  const env: AgentVariable[] = form.variables
    .filter((row) => row.name.trim() !== "")
    .map((row) => {
      const name = row.name.trim();
      const secret = row.secret || isSecretName(name);
      if (!secret) return { name, secret, value: row.value };
      return row.value === "" ? { name, secret } : { name, secret, value: row.value };
    });
  if (form.pick === "corvane") return { ...CORVANE_CHOICE, env };
  const args = form.args.split("\n").filter((line) => line.trim() !== "");
  return { kind: "command", name: form.name.trim(), command: form.command.trim(), args, env };
}
