// Everything an agent sends about a turn, in the real window against the fake engine: tool call
// cards and a permission's details rendered as a person reads them (file changes with their
// colours in both appearances), a message with an image and links in place, the plan, the "/"
// menu by real keys, the pickers after the agent's own changes, the context meter and the
// stop reasons.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { useConnectedApp } from "./connected-app.mjs";
import { fillComposer } from "./harness.mjs";
import { setTheme } from "./pages.mjs";

let app;

function installTools() {
  window.__chatIdle = () =>
    document.querySelector("button.send") !== null &&
    document.querySelector(".working") === null &&
    !document.querySelector(".composer-hint").textContent.startsWith("Applying settings…") &&
    document.querySelector(".chat-header .connection")?.textContent === "Connected";
  window.__samePage = true;
  // What a person reads of ELEMENT, its white space runs made one blank.
  window.__read = (element) => element.innerText.replace(/\s+/g, " ").trim();
  // The card whose title reads TITLE, opened.
  window.__openCard = (title) => {
    const card = [...document.querySelectorAll(".tool-call")].find((details) => details.querySelector(".activity-title").textContent === title);
    if (card && !card.open) card.querySelector("summary").click();
    return card ?? null;
  };
  // The background and text colour of the first added and removed line under ROOT.
  window.__diffColours = (root) =>
    Object.fromEntries(
      ["add", "remove"].map((kind) => {
        const row = root.querySelector(`.diff-${kind}`);
        const cell = row.querySelector(".diff-text");
        return [kind, { background: getComputedStyle(row).backgroundColor, text: getComputedStyle(cell).color }];
      }),
    );
}

const idle = () => window.__chatIdle();

async function composer() {
  return app.driver.findElement(By.css(".composer textarea"));
}

async function send(text) {
  const box = await composer();
  await box.sendKeys(text);
  await box.sendKeys(Key.ENTER);
}

async function newChat() {
  await app.driver.findElement(By.css("button.new-chat")).click();
  await app.waitFor(() => window.__chatIdle() && document.querySelectorAll(".message").length === 0, { what: "new chat" });
}

useConnectedApp(async (connected) => {
  app = connected;
  await app.value(installTools);
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && window.__chatIdle(), { what: "chat shown" });
});

test("one turn of every update: the permission's details, the cards, the message, the plan, the pickers and the meter", async () => {
  await newChat();
  await send("Show everything @fake:every-update");
  await app.waitFor(() => document.querySelector(".approval") !== null, { what: "permission card" });

  // The details read as the change, the diff first, coloured in both appearances.
  await app.driver.findElement(By.xpath('//section[@aria-label="Permission required"]//summary[normalize-space(.)="Review details"]')).click();
  const details = await app.waitFor(
    () =>
      document.querySelector(".approval .tool-body .markdown:not(.pending)") &&
      !document.querySelector(".approval .diff-comparing") &&
      window.__read(document.querySelector(".approval .tool-body")),
    {
      what: "permission details",
    },
  );
  assert.equal(details, "settings.toml +1 −1 1 - timeout = 10 1 + timeout = 30 Sets the timeout to 30 seconds. settings.toml Raw");
  assert.equal(await app.value(() => window.__read(document.querySelector(".approval-title"))), "Write settings.toml");
  const colours = {};
  for (const theme of ["Light", "Dark"]) {
    await setTheme(app, theme);
    colours[theme] = await app.value(() => window.__diffColours(document.querySelector(".approval")));
    await app.screenshot(`agent-updates-permission-${theme.toLowerCase()}`);
  }
  assert.deepEqual(colours, {
    Light: {
      add: { background: "rgb(220, 252, 231)", text: "rgb(20, 83, 45)" },
      remove: { background: "rgb(254, 226, 226)", text: "rgb(127, 29, 29)" },
    },
    Dark: {
      add: { background: "rgb(15, 61, 34)", text: "rgb(183, 245, 200)" },
      remove: { background: "rgb(74, 21, 25)", text: "rgb(255, 201, 196)" },
    },
  });
  await app.driver.findElement(By.xpath('//div[@class="approval-actions"]//button[normalize-space(.)="Allow once"]')).click();
  await app.waitFor(idle, { what: "turn ended" });
  await app.waitFor(() => document.querySelector(".message.assistant .content-image img"), { what: "the picture made" });

  const shown = await app.value(() => {
    const message = [...document.querySelectorAll(".message.assistant")][0];
    const image = message.querySelector(".content-image img");
    return {
      message: window.__read(message),
      image: image ? image.getAttribute("src").startsWith("blob:") : null,
      links: [...message.querySelectorAll("a")].map((link) => link.getAttribute("href")),
      kinds: [...document.querySelectorAll(".tool-call")].map((card) => card.dataset.kind),
      plan: window.__read(document.querySelector(".plan-panel")),
      meter: [window.__read(document.querySelector(".context-meter")), document.querySelector(".context-meter").getAttribute("aria-label")],
      mode: document.querySelector("select.mode").value,
      effort: [...document.querySelectorAll(".model-button")].map((button) => button.innerText.trim()),
    };
  });
  assert.match(
    shown.message,
    /^Corvane Here is the chart: and the docs: The guide https:\/\/example\.com\/guide and a local file: passwd file:\/\/\/etc\/passwd file:\/\/\S+\/notes\.md timeout = 30 Audio \(audio\/wav\) is not played here\. That is all\. Copy$/,
  );
  assert.equal(shown.image, true);
  // Shown once in view (it loads lazily), from its own data made into a Blob off the page's thread.
  const width = await app.value(async () => {
    const image = document.querySelector(".message.assistant .content-image img");
    image.scrollIntoView();
    await image.decode().catch(() => {});
    return image.naturalWidth;
  });
  assert.equal(width, 2);
  assert.deepEqual(shown.links, ["https://example.com/guide"]);
  assert.deepEqual(shown.kinds, ["execute", "edit", "read", "delete", "move", "search", "think", "fetch", "switch_mode", "other"]);
  assert.equal(
    shown.plan,
    "Plan 1 of 3 done Completed Read the configuration High priority In progress Change the timeout setting Medium priority Pending Run the tests Low priority",
  );
  assert.deepEqual(shown.meter, ["53k / 200k · $0.12", "Context used: 53k of 200k tokens, cost $0.12"]);
  assert.equal(shown.mode, "code");
  assert.deepEqual(shown.effort.slice(1), ["High"]);

  // The cards: the command run, the file changes relative to the workspace, the locations.
  const cards = await app.value(() => ({
    run: window.__openCard("Run pytest -q") !== null,
    edit: window.__openCard("Edit config.py") !== null,
  }));
  assert.deepEqual(cards, { run: true, edit: true });
  const bodies = await app.waitFor(
    () =>
      document.querySelectorAll(".tool-call .tool-body").length === 2 &&
      document.querySelector(".tool-call .markdown:not(.pending)") &&
      !document.querySelector(".tool-call .diff-comparing") &&
      [...document.querySelectorAll(".tool-call .tool-body")].map((body) => window.__read(body)),
    { what: "cards opened" },
  );
  assert.equal(bodies[0], "pytest -q Terminal output stays with the agent: this client offers no terminals. Raw");
  assert.match(
    bodies[1],
    /^config\.py \+2 −1 1 1 name = 'app' 2 - timeout = 10 2 \+ timeout = 30 3 3 retries = 3 4 \+ verbose = True notes\.md New file \+2 −0 1 \+ # Notes 2 \+ Raised the timeout\. Changed one line and added one\. Changelog https:\/\/example\.com\/changes file:\/\/\S+\/config\.py timeout = 30 config\.py:2 Raw$/,
  );
  // An embedded resource reads as a code block in a message as in a card.
  const codeLooks = await app.value(() =>
    [".message.assistant .content-resource pre", ".tool-call .content-resource pre"].map((selector) => {
      const style = getComputedStyle(document.querySelector(selector));
      return [style.backgroundColor, style.padding, style.borderRadius, style.fontSize];
    }),
  );
  assert.notEqual(codeLooks[0][0], "rgba(0, 0, 0, 0)");
  assert.deepEqual(codeLooks[0], codeLooks[1]);
  for (const theme of ["Light", "Dark"]) {
    await setTheme(app, theme);
    await app.screenshot(`agent-updates-cards-${theme.toLowerCase()}`);
  }

  // The agent's other options, by name, with their groups; a switch changes through the agent.
  await app.driver.findElement(By.xpath('//div[@class="more-options"]/button')).click();
  const more = await app.value(() => ({
    text: window.__read(document.querySelector(".more-options-menu")),
    groups: [...document.querySelectorAll(".more-options-menu optgroup")].map((group) => group.label),
  }));
  assert.match(more.text, /^Verbosity .*How long the answers are Web search Lets the agent look things up$/);
  assert.deepEqual(more.groups, ["Brief", "Long"]);
  await app.driver.findElement(By.css('.more-options-menu [role="switch"]')).click();
  await app.waitFor(
    () => window.__chatIdle() && document.querySelector('.more-options-menu [role="switch"]')?.getAttribute("aria-checked") === "true",
    {
      what: "switch applied",
    },
  );
  // Escape closes the menu and gives the focus back to its button.
  await app.driver.findElement(By.css('.more-options-menu [role="switch"]')).sendKeys(Key.ESCAPE);
  assert.deepEqual(await app.value(() => [document.querySelector(".more-options-menu"), document.activeElement.textContent.trim()]), [
    null,
    "More options",
  ]);
});

test('the "/" menu by real keys: arrows, Enter, Tab and Escape; the prompt goes out as text', async () => {
  const box = await composer();
  await box.click();
  await box.sendKeys("/");
  assert.deepEqual(
    await app.waitFor(
      () =>
        document.querySelectorAll(".slash-option").length === 3 &&
        [...document.querySelectorAll(".slash-option")].map((option) => [
          option.innerText.replace(/\s+/g, " ").trim(),
          option.getAttribute("aria-selected"),
        ]),
      { what: "menu" },
    ),
    [
      ["/review what to look at Review the changes in the workspace", "true"],
      ["/test Run the test suite", "false"],
      ["/explain file or symbol Explain a piece of code", "false"],
    ],
  );
  await app.screenshot("agent-updates-slash-menu");
  await box.sendKeys(Key.ARROW_DOWN, Key.ARROW_DOWN, Key.ARROW_UP);
  assert.equal(await app.value(() => document.querySelector('.slash-option[aria-selected="true"] .slash-name').textContent), "/test");
  await box.sendKeys(Key.ENTER);
  assert.deepEqual(await app.value(() => [document.querySelector(".composer textarea").value, document.querySelector(".slash-menu")]), [
    "/test ",
    null,
  ]);
  await fillComposer(app, "");
  await box.sendKeys("/e");
  await app.waitFor(() => document.querySelectorAll(".slash-option").length === 1, { what: "one match" });
  await box.sendKeys(Key.ESCAPE);
  assert.deepEqual(
    await app.value(() => [
      document.querySelector(".composer textarea").value,
      document.querySelector(".slash-menu"),
      document.activeElement.tagName,
    ]),
    ["/e", null, "TEXTAREA"],
  );
  await box.sendKeys(Key.BACK_SPACE, "ex");
  await app.waitFor(() => document.querySelectorAll(".slash-option").length === 1, { what: "menu again" });
  await box.sendKeys(Key.TAB, "src/app.py", Key.ENTER);
  const sent = await app.waitFor(() => window.__chatIdle() && window.__read([...document.querySelectorAll(".message.user .markdown")].at(-1)), {
    what: "sent",
  });
  assert.equal(sent, "/explain src/app.py");
  assert.equal(
    await app.value(() => [...document.querySelectorAll(".message.assistant")].at(-1).innerText.includes("Echo: /explain src/app.py")),
    true,
  );
});

for (const [token, line] of [
  ["stop-refusal", "The agent declined to continue this turn."],
  ["stop-max-tokens", "The reply stopped: the agent reached its limit of tokens for one reply."],
  ["stop-max-turn-requests", "The turn stopped: the agent reached its limit of requests for one turn."],
]) {
  test(`a turn that ends with ${token} says so in a muted line`, async () => {
    await newChat();
    await send(`Go on @fake:${token}`);
    const shown = await app.waitFor(() => window.__chatIdle() && document.querySelector(".turn-end")?.innerText, { what: "turn end" });
    assert.equal(shown, line);
    assert.equal(await app.value(() => document.querySelector(".turn-stopped")), null);
  });
}

test("a new conversation starts without the plan and the meter; the page never navigated", async () => {
  await newChat();
  const left = await app.value(() => ({
    plan: document.querySelector(".plan-panel"),
    meter: document.querySelector(".context-meter"),
    same: window.__samePage === true,
    href: location.href,
  }));
  assert.deepEqual(left, { plan: null, meter: null, same: true, href: "corvane://app/index.html" });
});
