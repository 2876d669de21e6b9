import "./testing/dom-compat";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, onTestFinished, vi } from "vitest";
import { answerPermission, applySessionUpdate, patchState, type ChatMessage, type PendingApproval } from "../state";
import { resetStandIn, settleConversions } from "./testing/conversion-worker";
import { openDetails } from "./testing/details";
import { nextFrame, READY, resetStores } from "./testing/stores";
import { Transcript } from "./Transcript";

vi.mock("../state", async (real) => ({ ...(await real<typeof import("../state")>()), answerPermission: vi.fn() }));

beforeEach(() => {
  resetStores(READY);
  resetStandIn();
  vi.mocked(answerPermission).mockReset();
});
afterEach(() => resetStores());

const suggest = vi.fn();
const chooseProject = vi.fn();
const show = () => render(<Transcript chooseProject={chooseProject} suggest={suggest} />);

const approval: PendingApproval = {
  id: 4,
  request: {
    sessionId: "s1",
    toolCall: { toolCallId: "t1", title: "Run echo hello", kind: "execute", status: "pending" },
    options: [
      { optionId: "once", name: "Allow once", kind: "allow_once" },
      { optionId: "always", name: "Always allow", kind: "allow_always" },
      { optionId: "no", name: "Reject", kind: "reject_once" },
    ],
  },
};

describe("welcome", () => {
  it("without a workspace offers the folder chooser and no suggestions", () => {
    resetStores({ status: "idle", preferences: { cwd: null } });
    show();
    fireEvent.click(screen.getByRole("button", { name: "Choose a project folder" }));
    expect(chooseProject).toHaveBeenCalled();
    expect(document.querySelector(".suggestions")).toBeNull();
  });

  it.each([
    ["ready", {}, true],
    ["connecting", { status: "connecting" as const }, false],
    ["busy", { busy: true }, false],
    ["changing", { changing: true }, false],
  ])("with a workspace, the three suggestions are enabled only when %s is idle-ready", (_, state, enabled) => {
    patchState(state);
    show();
    const buttons = [...document.querySelectorAll<HTMLButtonElement>(".suggestions button")];
    expect(buttons.map((button) => button.textContent)).toEqual([
      "Explain the Bittensor subnet landscape",
      "Review my subnet project",
      "Help me inspect a metagraph",
    ]);
    expect(buttons.every((button) => button.disabled === !enabled)).toBe(true);
  });

  it("a suggestion goes into the composer, nothing is sent", () => {
    show();
    fireEvent.click(screen.getByRole("button", { name: "Review my subnet project" }));
    expect(suggest).toHaveBeenCalledWith("Review my subnet project");
  });
});

describe("messages", () => {
  const messages: ChatMessage[] = [
    { id: "1", role: "user", text: "Hello *there*" },
    { id: "2", role: "thought", text: "", status: "streaming" },
    { id: "tool:a", role: "tool", title: "Read README.md", text: "", status: "in_progress" },
    { id: "tool:b", role: "tool", title: "Write file", text: "[]", status: "failed" },
    { id: "3", role: "assistant", text: "Done.", status: "complete" },
  ];

  it("shows authors, Markdown, and activity details with their state", async () => {
    patchState({ messages, busy: true });
    show();
    await settleConversions();
    expect(document.querySelector(".welcome")).toBeNull();
    expect([...document.querySelectorAll(".message-author")].map((author) => author.textContent)).toEqual(["YYou", "Corvane"]);
    expect(document.querySelector(".message.user .markdown em")?.textContent).toBe("there");
    expect([...document.querySelectorAll(".activity summary")].map((summary) => summary.textContent)).toEqual([
      "Thinking ",
      "Read README.md Working…",
      "Write file Failed",
    ]);
    expect([...document.querySelectorAll(".activity pre")].map((pre) => pre.textContent)).toEqual(["No additional details."]);
    // A tool call's body is built when it opens; an empty content list still has its JSON under "Raw".
    document.querySelectorAll<HTMLDetailsElement>(".tool-call").forEach(openDetails);
    document.querySelectorAll<HTMLDetailsElement>(".tool-raw").forEach(openDetails);
    expect([...document.querySelectorAll(".tool-body")].map((body) => body.textContent)).toEqual([
      "No additional details.",
      "No additional details.Raw[]",
    ]);
    expect(screen.getByRole("status").textContent).toBe("Corvane is working…");
  });

  it("re-renders only the message whose object changed", async () => {
    patchState({ messages });
    show();
    await settleConversions();
    const first = document.querySelector(".message.user .markdown");
    patchState({ messages: [...messages.slice(0, -1), { ...messages[4], text: "Done. More." }] });
    await nextFrame();
    await settleConversions();
    expect(document.querySelector(".message.user .markdown")).toBe(first);
    expect(document.querySelector(".message.assistant .markdown")?.textContent).toContain("Done. More.");
  });

  it("shows every chunk of a reply that was streaming when the transcript appeared", async () => {
    const chunk = (text: string) => applySessionUpdate("s1", { sessionUpdate: "agent_message_chunk", content: { type: "text", text } });
    chunk("Streamed ");
    show();
    chunk("to the end.");
    await nextFrame();
    await settleConversions();
    expect(document.querySelector(".message.assistant .markdown")?.textContent?.trim()).toBe("Streamed to the end.");
  });
});

describe("permission cards", () => {
  it("offer the engine's options in order, rejections as quiet controls, and answer with the option", () => {
    patchState({ approvals: [approval] });
    show();
    const card = screen.getByRole("region", { name: "Permission required" });
    expect(card.querySelector("p")?.textContent).toBe("Run echo hello");
    openDetails(card.querySelector("details")!);
    openDetails(card.querySelector(".tool-raw")!);
    expect(JSON.parse(card.querySelector(".tool-raw pre")!.textContent!)).toEqual(approval.request.toolCall);
    const buttons = [...card.querySelectorAll("button")];
    expect(buttons.map((button) => [button.textContent, button.className])).toEqual([
      ["Allow once", "primary"],
      ["Always allow", "primary"],
      ["Reject", "control"],
    ]);
    fireEvent.click(buttons[2]);
    expect(answerPermission).toHaveBeenCalledWith(4, "no");
  });

  it("take their look from the kind and cut hostile names and titles to one line", () => {
    const title = `invoice\u202Efdp.exe ${"long ".repeat(600)}`;
    const hostile = {
      ...approval,
      request: {
        ...approval.request,
        toolCall: { toolCallId: "t3", title },
        options: [
          { optionId: "a", name: "Deny", kind: "allow_always" as const },
          { optionId: "b", name: "x".repeat(2_000), kind: "allow_once" as const },
          { optionId: "c", name: "  ", kind: "reject_once" as const },
          { optionId: "d", name: "Reject\u202E syawla", kind: "reject_always" as const },
          { optionId: "e", name: "Allow", kind: "allow_always" as const },
        ],
      },
    };
    patchState({ approvals: [hostile] });
    show();
    const card = screen.getByRole("region", { name: "Permission required" });
    const shownTitle = card.querySelector(".approval-title")!;
    expect(shownTitle.textContent).toBe(shownTitle.getAttribute("title"));
    expect(shownTitle.textContent!.startsWith("invoice[U+202E]fdp.exe")).toBe(true);
    const buttons = [...card.querySelectorAll("button")].map((button) => ({
      name: button.querySelector(".option-name")!.textContent,
      kind: button.querySelector(".option-kind")?.textContent ?? null,
      look: button.className,
    }));
    expect(buttons).toEqual([
      { name: "Deny", kind: "Allow always", look: "primary" },
      { name: "x".repeat(2_000), kind: "Allow once", look: "primary" },
      { name: "Reject once", kind: null, look: "control" },
      { name: "Reject[U+202E] syawla", kind: "Reject always", look: "control" },
      { name: "Allow", kind: "Allow always", look: "primary" },
    ]);
  });

  it("name the tool generically when the request has no title", () => {
    const untitled = { ...approval, request: { ...approval.request, toolCall: { toolCallId: "t2" } } };
    patchState({ approvals: [untitled] });
    show();
    expect(screen.getByText("Corvane wants to use a tool.")).toBeTruthy();
  });
});

describe("following the end", () => {
  function scroller(distanceFromEnd: number) {
    const element = document.querySelector<HTMLElement>(".transcript")!;
    Object.defineProperty(element, "scrollHeight", { configurable: true, value: 2000 });
    Object.defineProperty(element, "clientHeight", { configurable: true, value: 500 });
    // The reader comes from the end, where a new reply keeps the view, up to where it stops.
    element.scrollTop = 2000 - 500;
    fireEvent.scroll(element);
    element.scrollTop = 2000 - 500 - distanceFromEnd;
    fireEvent.scroll(element);
    return element;
  }

  const reply = (text: string): ChatMessage[] => [
    { id: "1", role: "user", text: "Hi" },
    { id: "2", role: "assistant", text, status: "streaming" },
  ];

  it("stays put while the user is scrolled up, and jumps to the end for a new prompt", async () => {
    patchState({ messages: reply("a") });
    show();
    const element = scroller(200);
    patchState({ messages: reply("a b c") });
    await nextFrame();
    expect(element.scrollTop).toBe(1300);
    patchState({ messages: [...reply("a b c"), { id: "3", role: "user", text: "Next" }] });
    await nextFrame();
    expect(element.scrollTop).toBe(2000);
  });

  it("keeps to the end when the list grows under it and the scroll event is no reader's", async () => {
    patchState({ messages: reply("a") });
    show();
    const element = scroller(0);
    // Entries above measured taller: the list is longer, the view's top has not moved.
    Object.defineProperty(element, "scrollHeight", { configurable: true, value: 3000 });
    fireEvent.scroll(element);
    patchState({ messages: reply("a b") });
    await nextFrame();
    expect(element.scrollTop).toBe(3000);
  });

  // At the end, an entry measured shorter makes the browser pull the view back; the list grows
  // again before that scroll event arrives. Only the reader's own move up lets go of the end.
  // Inputs on the transcript, or on the window where named so.
  it.each([
    ["no input: the view keeps to the end", [], 2600],
    ["a wheel turn: the reader let go", ["wheel"], 1300],
    ["a key: the reader let go", ["keydown"], 1300],
    ["a pointer let go that was pressed elsewhere (the send button): the view keeps to the end", ["window:pointerup"], 2600],
    ["a drag begun in the transcript: the reader let go", ["pointerdown", "window:pointerup"], 1300],
  ] as const)("pulled back, then grown: %s", async (_, inputs, expected) => {
    patchState({ messages: reply("a") });
    show();
    const element = scroller(0);
    element.scrollTop = 1300;
    Object.defineProperty(element, "scrollHeight", { configurable: true, value: 2600 });
    for (const input of inputs) {
      const [target, type] = input.startsWith("window:") ? [window, input.slice("window:".length)] : [element, input];
      target.dispatchEvent(new Event(type, { bubbles: true }));
    }
    fireEvent.scroll(element);
    patchState({ messages: reply("a b") });
    await nextFrame();
    expect(element.scrollTop).toBe(expected);
  });

  it("follows streamed text when near the end", async () => {
    patchState({ messages: reply("a") });
    show();
    const element = scroller(50);
    patchState({ messages: reply("a b") });
    await nextFrame();
    expect(element.scrollTop).toBe(2000);
  });

  it("renders once per frame, with every update that arrived meanwhile", async () => {
    patchState({ messages: reply("") });
    show();
    const markdown = document.querySelector(".message.assistant .markdown")!;
    let renders = 0;
    const observer = new MutationObserver(() => renders++);
    observer.observe(markdown, { childList: true, subtree: true, characterData: true });
    for (const text of ["one", "one two", "one two three"]) patchState({ messages: reply(text) });
    expect(markdown.textContent).toBe("");
    await nextFrame();
    await new Promise((resolve) => setTimeout(resolve, 0));
    observer.disconnect();
    expect(markdown.textContent?.trim()).toBe("one two three");
    expect(renders).toBe(1);
  });
});

describe("a long conversation", () => {
  const conversation = (count: number): ChatMessage[] =>
    Array.from({ length: count }, (_, n) => ({ id: String(n), role: n % 2 ? "assistant" : "user", text: `Message ${n}` }) as ChatMessage);
  const rendered = () => [...document.querySelectorAll(".message .markdown")].map((element) => element.textContent?.trim());

  it("renders its end and a bounded number of entries, with spacers for the rest", async () => {
    patchState({ messages: conversation(5000) });
    show();
    await nextFrame();
    const shown = rendered();
    expect(shown.at(-1)).toBe("Message 4999");
    expect(shown.length).toBeGreaterThan(0);
    expect(shown.length).toBeLessThan(300);
    expect(document.querySelectorAll(".message-column > .window-gap").length).toBe(1);
    // Another conversation starts at its end too.
    patchState({ sessionId: "other", messages: conversation(7000) });
    await nextFrame();
    expect(rendered().at(-1)).toBe("Message 6999");
  });

  it("once opened shows its last screenful, and the entries around it a frame later", async () => {
    patchState({ messages: conversation(2) });
    show();
    await nextFrame();
    const frames: FrameRequestCallback[] = [];
    const frame = () => act(() => frames.splice(0).forEach((callback) => callback(performance.now())));
    const frameRequests = vi.spyOn(window, "requestAnimationFrame").mockImplementation((callback) => frames.push(callback));
    onTestFinished(() => frameRequests.mockRestore());
    // The transcript renders once a frame.
    act(() => patchState({ changing: true, sessionId: "other", messages: [] }));
    frame();
    act(() => patchState({ changing: false, messages: conversation(5000) }));
    frame();
    const first = rendered();
    expect(first.at(-1)).toBe("Message 4999");
    // The frame that draws the view's entries, then the one that adds the margin around them.
    frame();
    frame();
    expect(rendered().length).toBeGreaterThan(first.length);
    expect(rendered().at(-1)).toBe("Message 4999");
  });

  it("while it opens keeps the transcript it showed, and shows the conversation once it is complete", async () => {
    patchState({ messages: conversation(2) });
    show();
    patchState({ changing: true, sessionId: "other", messages: conversation(5) });
    await nextFrame();
    expect(rendered()).toEqual([]);
    patchState({ changing: false });
    await nextFrame();
    expect(rendered()).toHaveLength(5);
  });
});
