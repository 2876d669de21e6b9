// The agent form becomes the record the host keeps.
import { describe, expect, it } from "vitest";
import { choiceOf, formOf, withPick } from "./agent-form";

const found = [{ id: "gemini", name: "Gemini CLI", command: "/opt/bin/gemini", args: ["--acp"] }];

describe("the agent form", () => {
  it("reads arguments one per line and keeps secrets' values only when new", () => {
    const choice = choiceOf({
      pick: "custom",
      name: " Mine ",
      command: " /opt/agent ",
      args: "--acp\n\n  \nwith spaces\n",
      variables: [
        { name: "PLAIN", value: "p", secret: false, kept: false },
        { name: "API_KEY", value: "", secret: false, kept: true },
        { name: "PASSWORD", value: "new", secret: true, kept: false },
        { name: " ", value: "dropped", secret: false, kept: false },
      ],
    });
    expect(choice).toEqual({
      kind: "command",
      name: "Mine",
      command: "/opt/agent",
      args: ["--acp", "with spaces"],
      env: [
        { name: "PLAIN", secret: false, value: "p" },
        // An empty secret field keeps what the store has.
        { name: "API_KEY", secret: true },
        { name: "PASSWORD", secret: true, value: "new" },
      ],
    });
  });

  it("fills a well-known agent's command and finds it again in a saved choice", () => {
    const form = withPick(formOf({ kind: "corvane", name: "", command: "", args: [], env: [] }, found), "found:gemini", found);
    expect(choiceOf(form)).toEqual({ kind: "command", name: "Gemini CLI", command: "/opt/bin/gemini", args: ["--acp"], env: [] });
    expect(formOf(choiceOf(form), found).pick).toBe("found:gemini");
    expect(choiceOf({ ...form, pick: "corvane" })).toEqual({ kind: "corvane", name: "", command: "", args: [], env: [] });
  });
});
