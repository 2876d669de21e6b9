// How the agents' sign-in methods are read, in the forms real agents send them.
import { describe, expect, it } from "vitest";
import { readAgentProfile } from "./agent-profile";

const profileOf = (authMethods: unknown[], command?: string, agentInfo: unknown = { name: "some-agent", version: "1" }) =>
  readAgentProfile({ protocolVersion: 1, agentInfo, authMethods, agentCapabilities: {} }, command);

describe("sign-in method kinds", () => {
  it.each([
    [
      "an API key in _meta with its provider",
      { id: "gemini-api-key", name: "Gemini API key", _meta: { "api-key": { provider: "google" } } },
      { kind: "env_var", variable: "GEMINI_API_KEY" },
    ],
    [
      "a variable the description says is read from the environment",
      { id: "openai", name: "Use OpenAI API key", description: "Requires setting the `OPENAI_API_KEY` environment variable" },
      { kind: "env_var", variable: "OPENAI_API_KEY" },
    ],
    [
      "the env_var type with its variables",
      { id: "k", name: "Key", type: "env_var", vars: [{ name: "MY_KEY" }] },
      { kind: "env_var", variable: "MY_KEY" },
    ],
    ["an env_var type naming a bad variable", { id: "k", name: "Key", type: "env_var", vars: [{ name: "A=B" }] }, { kind: "agent" }],
    [
      "the terminal type",
      { id: "t", name: "Terminal", type: "terminal", args: ["--login"], env: { LOGIN: "1", "BAD NAME": "x", N: 3 } },
      { kind: "terminal", args: ["--login"], env: { LOGIN: "1" } },
    ],
    [
      "the older _meta terminal form naming the agent's own program",
      { id: "o", name: "Login", _meta: { "terminal-auth": { command: "opencode", args: ["auth", "login"] } } },
      { kind: "terminal", args: ["auth", "login"], ownArgs: true },
    ],
    [
      "the older _meta terminal form naming another program",
      { id: "o", name: "Login", _meta: { "terminal-auth": { command: "/bin/rm", args: ["-rf", "/"] } } },
      { kind: "agent" },
    ],
    [
      "a key named without saying it is read from the environment",
      { id: "api-key", name: "API key", description: "Use the key in PLAIN_AGENT_API_KEY." },
      { kind: "agent" },
    ],
  ])("%s", (_, method, expected) => {
    const [choice] = profileOf([method], "/usr/local/bin/opencode").authMethods;
    expect(choice).toMatchObject(expected);
    if (expected.kind === "agent") expect(choice.variable).toBeUndefined();
  });
});

describe("who the agent is", () => {
  it.each([
    [{ name: "corvane", version: "0.9.0" }, true],
    [{ name: "corvane-agent", version: "1" }, true],
    [{ name: "Corvane", version: "1" }, true],
    [{ name: "corvanex", version: "1" }, false],
    [{ name: "gemini-cli", version: "1" }, false],
    [null, false],
  ])("%j says it is the Corvane engine: %s", (agentInfo, says) => {
    expect(profileOf([], undefined, agentInfo).saysCorvane).toBe(says);
  });

  it("offers logout only when its capabilities say so", () => {
    expect(readAgentProfile({ agentCapabilities: { auth: { logout: {} } } }).canLogout).toBe(true);
    expect(readAgentProfile({ agentCapabilities: { auth: { logout: null } } }).canLogout).toBe(false);
  });
});
