// The composer's "/" menu, its pure rules: which of the agent's commands a draft asks for, and
// the draft a chosen command leaves.

import type { AvailableCommand } from "@agentclientprotocol/sdk";

// A menu of more commands than this shows the first ones that match.
const SLASH_COMMANDS_SHOWN = 50;

/** The name typed after a "/" at the very start, while nothing else follows it; else undefined. */
export function typedCommand(draft: string): string | undefined {
  const match = /^\/(\S*)$/.exec(draft);
  return match ? match[1] : undefined;
}

/** The commands whose name starts with the typed name (ignoring case), in the agent's order. */
export function matchingCommands(commands: readonly AvailableCommand[], typed: string): AvailableCommand[] {
  const wanted = typed.toLowerCase();
  return commands.filter((command) => command.name.toLowerCase().startsWith(wanted)).slice(0, SLASH_COMMANDS_SHOWN);
}

/** "/name " ready for the rest of the prompt. */
export function completedDraft(command: AvailableCommand): string {
  return `/${command.name} `;
}
