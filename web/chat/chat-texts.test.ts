import { describe, expect, it } from "vitest";
import { matchingSessions, sessionDate, sessionTitle, workspaceName } from "./chat-texts";

describe("workspace name", () => {
  it.each([
    ["/home/me/subnet-project", "subnet-project"],
    ["/home/me/subnet-project/", "subnet-project"],
    ["C:\\Users\\me\\Projects\\alpha\\", "alpha"],
    ["C:\\Users\\me/mixed\\beta", "beta"],
    ["/", ""],
    [null, ""],
  ])("%s is shown as %s", (path, name) => {
    expect(workspaceName(path)).toBe(name);
  });
});

describe("conversation list", () => {
  const sessions = [
    { sessionId: "a", title: "Subnet Review" },
    { sessionId: "b", title: null },
    { sessionId: "c", title: "" },
    { sessionId: "d", title: "Metagraph" },
  ];

  it("filters by title ignoring case; untitled ones only while the search is empty", () => {
    expect(matchingSessions(sessions, "").map((s) => s.sessionId)).toEqual(["a", "b", "c", "d"]);
    expect(matchingSessions(sessions, "REVIEW").map((s) => s.sessionId)).toEqual(["a"]);
    expect(matchingSessions(sessions, "zzz")).toEqual([]);
  });

  it("names untitled conversations and shows no date for a missing or broken one", () => {
    expect(sessions.map(sessionTitle)).toEqual(["Subnet Review", "Untitled chat", "Untitled chat", "Metagraph"]);
    expect(sessionDate(undefined)).toBe("");
    expect(sessionDate("not a date")).toBe("");
    expect(sessionDate("2025-01-27T10:00:00Z")).toBe(new Date("2025-01-27T10:00:00Z").toLocaleDateString());
  });
});
