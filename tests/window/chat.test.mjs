// The chat end to end in the real window: the client starts with a workspace in its
// preferences, finds the fake engine in the workspace, and the test chats through the page as a
// person would, with clicks and keys.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { fakeEngineWorkspace, quitAndStop, startDesktop } from "./harness.mjs";

let desktop;
let app;
let workspace;

// Page functions: they run in the page and can use only their arguments.
// Installed in the page once: page functions cannot share code otherwise.
function installIdle() {
  window.__chatIdle = () =>
    document.querySelector("button.send") !== null &&
    document.querySelector(".working") === null &&
    !document.querySelector(".composer-hint").textContent.startsWith("Applying settings…") &&
    document.querySelector(".chat-header .connection")?.textContent === "Connected";
}
const idle = () => window.__chatIdle();

async function click(selector) {
  await app.driver.findElement(By.css(selector)).click();
}

/** Types into the composer, Shift+Enter for each line break, then Enter sends. */
async function send(prompt) {
  const box = await app.driver.findElement(By.css(".composer textarea"));
  const lines = prompt.split("\n");
  for (const [index, line] of lines.entries()) {
    if (line) await box.sendKeys(line);
    if (index < lines.length - 1) await box.sendKeys(Key.chord(Key.SHIFT, Key.ENTER));
  }
  await box.sendKeys(Key.ENTER);
}

const lastReply = () => {
  const replies = document.querySelectorAll(".message.assistant .markdown");
  return replies.length ? replies[replies.length - 1].textContent : "";
};

before(async () => {
  desktop = await startDesktop();
  // Discovery finds a workspace installation first: the fake engine.
  let profile;
  ({ profile, workspace } = fakeEngineWorkspace(desktop));
  app = await desktop.launch({ program: "corvane-desktop", profile });
  await app.waitFor(() => document.querySelector(".companion-nav .connection")?.textContent === "Connected", {
    what: "connected to the engine",
  });
  await app.value(installIdle);
  await app.clickButton("Chat");
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false, { what: "chat page shown" });
});

after(() => quitAndStop(desktop, app));

test("the chat opens in the workspace with a new conversation and the engine's choices", async () => {
  const page = await app.value(() => ({
    title: document.querySelector(".chat-header h1").textContent,
    project: document.querySelector(".project span").textContent,
    projectTitle: document.querySelector(".project").title,
    model: document.querySelector(".model-button").textContent,
    placeholder: document.querySelector(".composer textarea").placeholder,
    welcome: document.querySelector(".welcome h2")?.textContent,
  }));
  const { model, ...rest } = page;
  assert.deepEqual(rest, {
    title: "New chat",
    project: "subnet-projectProject folder",
    projectTitle: workspace,
    placeholder: "Ask Corvane anything…",
    welcome: "Explore Bittensor with Corvane",
  });
  assert.notEqual(model, "Model", "the engine's model list reached the picker");
});

test("a prompt streams its reply as Markdown and names the conversation", async () => {
  await send("Show *emphasis* and `code`\n\n- first\n- second");
  await app.waitFor(() => document.querySelector(".message.assistant .markdown li") !== null && window.__chatIdle(), {
    what: "streamed reply",
  });
  const page = await app.value(() => ({
    prompt: document.querySelector(".message.user .markdown").innerHTML,
    reply: document.querySelector(".message.assistant .markdown").innerHTML,
    composer: document.querySelector(".composer textarea").value,
    title: document.querySelector(".chat-header h1").textContent,
  }));
  assert.match(page.reply, /^<p>Echo: Show <em>emphasis<\/em> and <code>code<\/code><\/p>/);
  assert.match(page.reply, /<li>first<\/li>\s*<li>second<\/li>/);
  assert.match(page.prompt, /<em>emphasis<\/em>/);
  assert.equal(page.composer, "");
  await app.waitFor(() => document.querySelector(".chat-header h1").textContent !== "New chat", { what: "title" });
});

test("a permission card shows the engine's options and its answer goes back", async () => {
  await send("Run the tool @fake:permission");
  await app.waitFor(() => document.querySelector(".approval") !== null, { what: "permission card" });
  const card = await app.value(() => ({
    title: document.querySelector(".approval p").textContent,
    buttons: [...document.querySelectorAll(".approval-actions button")].map((b) => [b.textContent, b.className]),
    working: document.querySelector(".working")?.textContent,
  }));
  assert.deepEqual(card, {
    title: "Run echo hello",
    buttons: [
      ["Allow once", "primary"],
      ["Always allow", "primary"],
      ["Reject", "control"],
    ],
    working: "Corvane is working…",
  });
  await app.clickButton("Allow once");
  await app.waitFor(idle, { what: "turn ended" });
  assert.equal(await app.value(() => document.querySelector(".approval")), null);
  assert.match(await app.value(lastReply), /selected allow-once/);
});

test("choosing the dark appearance re-styles the page at once", async () => {
  await click('button[aria-label="Dark appearance"]');
  const theme = await app.value(() => ({
    attribute: document.documentElement.dataset.theme,
    stored: localStorage.getItem("corvane.desktop.appearance"),
    background: getComputedStyle(document.querySelector(".workspace")).backgroundColor,
  }));
  assert.deepEqual(theme, { attribute: "dark", stored: "dark", background: "rgb(0, 0, 0)" });
  // Buttons fade to their new colours; the picture waits until they have arrived.
  await app.waitFor(() => getComputedStyle(document.querySelector(".new-chat")).backgroundColor === "rgb(255, 255, 255)", {
    what: "buttons in the dark palette",
  });
  await app.screenshot("chat");
});

test("Stop cancels a running turn and the composer is free again", async () => {
  await send("Keep going @fake:wait");
  await app.waitFor(() => /until you stop me/.test(document.body.textContent), { what: "waiting reply" });
  assert.equal(await app.value(() => document.querySelector(".chat-header .connection").textContent), "Connected");
  await click("button.stop");
  await app.waitFor(idle, { what: "turn cancelled" });
});

test("hostile HTML in a reply is shown without any of its active parts", async () => {
  const hostile = [
    "<script>window.__pwned = 1</script>",
    '<img src="x.png" onerror="window.__pwned = 2">',
    '<form action="https://evil.test"><input name="key"><button onclick="window.__pwned = 3">Send</button></form>',
    '<iframe src="https://evil.test"></iframe>',
    "<style>body { display: none }</style>",
    '<p style="position: fixed; inset: 0">cover</p>',
    "[click](javascript:window.__pwned=4)",
  ].join("\n\n");
  await send(`Careful ${hostile}`);
  await app.waitFor(() => /cover/.test(document.querySelector(".message-column")?.textContent ?? "") && window.__chatIdle(), {
    what: "hostile reply",
  });
  const found = await app.value(() => {
    const column = document.querySelector(".message-column");
    // The client's own copy buttons aside.
    const active = [...column.querySelectorAll("script, style, form, input, button:not(.copy-code, .copy-message), iframe")].map((e) => e.tagName);
    const attributes = [...column.querySelectorAll(".markdown *")].flatMap((element) =>
      element.getAttributeNames().filter((name) => name.startsWith("on") || name === "style" || /^\s*javascript:/i.test(element.getAttribute(name))),
    );
    return { active, attributes, pwned: window.__pwned ?? null };
  });
  assert.deepEqual(found, { active: [], attributes: [], pwned: null });
});

test("a link in a reply goes to the host, which refuses a mail address; the page stays", async () => {
  await send("Write to [the team](mailto:team@example.com)");
  await app.waitFor(() => document.querySelector('.message.assistant a[href^="mailto:"]') !== null && window.__chatIdle(), {
    what: "reply with a link",
  });
  const links = await app.driver.findElements(By.css('.message.assistant a[href^="mailto:"]'));
  await links[links.length - 1].click();
  const banner = await app.waitFor(() => document.querySelector(".error-banner")?.textContent, { what: "banner" });
  assert.equal(banner, "Only HTTP and HTTPS links can be opened.");
  assert.equal(await app.value(() => location.href), "corvane://app/index.html");
  await click('.error-banner button[aria-label="Dismiss error"]');
});

test("switching conversations loads the other one's transcript and back", async () => {
  const position = (_host, title) => {
    const items = [...document.querySelectorAll(".history .history-item")];
    return items.findIndex((item) => (title === "" ? item.classList.contains("selected") : item.firstChild.textContent === title)) + 1;
  };
  const current = await app.value(position, "");
  await click(`.history .history-item:nth-of-type(${await app.value(position, "Past conversation 1")})`);
  await app.waitFor(() => /Answer 1: everything is in order\./.test(document.querySelector(".message-column").textContent) && window.__chatIdle(), {
    what: "past conversation loaded",
  });
  const page = await app.value(() => ({
    title: document.querySelector(".chat-header h1").textContent,
    selected: document.querySelector(".history-item.selected").firstChild.textContent,
    activities: [...document.querySelectorAll(".activity summary")].map((summary) => summary.textContent.trim()),
  }));
  assert.deepEqual(page, { title: "Past conversation 1", selected: "Past conversation 1", activities: ["Thinking", "Read README.md"] });

  await click(`.history .history-item:nth-of-type(${current})`);
  await app.waitFor(() => /selected allow-once/.test(document.querySelector(".message-column").textContent) && window.__chatIdle(), {
    what: "first conversation back",
  });
});

test("Quick Chat shows the chat alone, and Open dashboard brings the full view back", async () => {
  await app.clickButton("Quick Chat");
  await app.waitFor(() => document.querySelector(".companion-shell.compact .chat-shell.quick") !== null, {
    what: "quick view",
  });
  assert.equal(await app.value(() => document.querySelector(".companion-nav")), null);
  await app.screenshot("chat-quick");
  await app.clickButton("Open dashboard");
  await app.waitFor(() => document.querySelector(".companion-nav") !== null, { what: "full view" });
});
