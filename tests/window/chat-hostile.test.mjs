// Hostile replies in the real window: Markdown that makes a converter recurse or backtrack,
// links that MathML and SVG make of any element, form controls, and names and titles that
// fake another answer or paint over the window. After each the window still shows the app:
// the navigation and the composer answer real clicks and keys, and the page never navigated.
import assert from "node:assert/strict";
import { test } from "node:test";
import { By, Key } from "selenium-webdriver";
import { useConnectedApp } from "./connected-app.mjs";
import { fillComposer } from "./harness.mjs";
import { HOSTILE_MARKDOWN } from "./hostile-markdown.mjs";

const PAGE = "corvane://app/index.html";
// A pathological conversion may use its whole budget, for the prompt and for the echo.
const REPLY_LIMIT_MS = 60_000;

let app;

function installTools() {
  // A new chat refuses prompts until it has also listed the conversations again.
  window.__chatIdle = () =>
    document.querySelector("button.send") !== null &&
    document.querySelector(".working") === null &&
    !document.querySelector(".composer-hint").textContent.startsWith("Applying settings…") &&
    document.querySelector(".chat-header .connection")?.textContent === "Connected";
  // Gone after any navigation or reload of the page.
  window.__samePage = true;
}

/** Puts TEXT into the composer as typing would, then sends it with a real Enter. */
async function send(text) {
  await fillComposer(app, text);
  await app.driver.findElement(By.css(".composer textarea")).sendKeys(Key.ENTER);
}

/** Waits until the last reply's view shows all of its text: a long one goes in over several frames. */
async function untilFilled() {
  await app.waitFor(() => [...document.querySelectorAll(".message-column .markdown")].at(-1).getAttribute("aria-busy") === "false", {
    what: "the reply filled in",
    limitMs: REPLY_LIMIT_MS,
  });
}

/** Sends TEXT in a new conversation and waits until its echo has been shown, converted or not. */
async function sendAndWait(text) {
  await app.driver.findElement(By.css("button.new-chat")).click();
  await app.waitFor(() => window.__chatIdle() && document.querySelectorAll(".message").length === 0, { what: "new chat" });
  await send(text);
  await app.waitFor(
    () => window.__chatIdle() && document.querySelector(".message.assistant") !== null && document.querySelector(".markdown.pending") === null,
    { what: "reply shown", limitMs: REPLY_LIMIT_MS },
  );
}

/** The window shows the app, its navigation and composer take clicks and keys, and the page stayed. */
async function expectAppIntact() {
  const page = await app.value(() => ({
    same: window.__samePage === true,
    href: location.href,
    shell: document.querySelector("#root .companion-shell .chat-shell") !== null,
    failed: document.querySelector(".view-failed") !== null,
  }));
  assert.deepEqual(page, { same: true, href: PAGE, shell: true, failed: false });
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Overview"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === true, { what: "overview shown" });
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false, { what: "chat shown again" });
  const box = await app.driver.findElement(By.css(".composer textarea"));
  await box.click();
  await box.sendKeys("still here");
  const composer = await app.value(() => {
    const box = document.querySelector(".composer textarea");
    return { value: box.value, focused: document.activeElement === box };
  });
  assert.deepEqual(composer, { value: "still here", focused: true });
  await fillComposer(app, "");
}

useConnectedApp(async (connected) => {
  app = connected;
  await app.value(installTools);
  await app.driver.findElement(By.xpath('//nav//button[normalize-space(.)="Chat"]')).click();
  await app.waitFor(() => document.querySelector(".chat-host")?.hidden === false && window.__chatIdle(), { what: "chat shown" });
});

for (const [name, text, shows] of HOSTILE_MARKDOWN) {
  test(`a reply of ${name} shows ${shows}, and the window goes on`, async () => {
    // The echo begins with a line of its own, so the hostile text starts a block.
    await sendAndWait(`\n${text}`);
    // The transcript renders only what is near its view: the tall prompt above the reply may
    // be a spacer, the reply itself ends the conversation and is in view.
    const reply = await app.value(() => {
      const reply = [...document.querySelectorAll(".message-column > [data-index]")].at(-1)?.querySelector(".message.assistant");
      const view = reply?.querySelector(".markdown");
      if (!view) return null;
      // A plain view says so first, where a reader starts.
      return view.classList.contains("plain-text")
        ? view.firstElementChild?.querySelector(".plain-text-notice")
          ? "plain"
          : "plain, notice not first"
        : "formatted";
    });
    assert.equal(reply, shows, "the reply is the last entry shown, as expected");
    await expectAppIntact();
  });
}

test("a long paragraph comes as several that read as one: no gap between them, and as tall as it is whole", async () => {
  await sendAndWait(`\n${"some *emphasis* on a line\n".repeat(600)}`);
  await untilFilled();
  const layout = await app.value(() => {
    const view = [...document.querySelectorAll(".message.assistant .markdown")].at(-1);
    const parts = [...view.querySelectorAll(":scope > p")];
    const box = (element) => element.getBoundingClientRect();
    const gaps = parts.slice(1).map((part, index) => box(part).top - box(parts[index]).bottom);
    const whole = document.createElement("p");
    for (const part of parts) whole.append(...[...part.childNodes].map((node) => node.cloneNode(true)));
    view.append(whole);
    const wholeHeight = box(whole).height;
    whole.remove();
    return {
      parts: parts.length,
      continuing: view.querySelectorAll(":scope > p.continues-paragraph").length,
      gaps: [...new Set(gaps)],
      height: box(parts.at(-1)).bottom - box(parts[0]).top,
      wholeHeight,
    };
  });
  assert.ok(layout.parts > 2, `${layout.parts} parts`);
  assert.equal(layout.continuing, layout.parts - 1);
  assert.deepEqual(layout.gaps, [0]);
  assert.equal(layout.height, layout.wholeHeight);
  await app.screenshot("long-paragraph-in-parts");
  await expectAppIntact();
});

test("a MathML element with an address is no link: a click leaves the page where it is", async () => {
  await sendAndWait('\n<math><mtext href="?x">Open the report</mtext><mi xlink:href="?y">y</mi></math>');
  const addressed = await app.value(
    () =>
      [...document.querySelectorAll(".message-column .markdown *")].filter((node) => node.hasAttribute("href") || node.hasAttribute("xlink:href"))
        .length,
  );
  assert.equal(addressed, 0);
  const found = await app.driver.findElements(By.css(".message.assistant mtext"));
  assert.equal(found.length, 1);
  await found[0].click();
  await expectAppIntact();
});

test("an SVG link goes to the host, which refuses the page's own address; the page stays", async () => {
  await sendAndWait('\n<svg width="240" height="40"><a href="?y"><text x="4" y="24">Open the chart</text></a></svg>');
  await app.driver.findElement(By.css(".message.assistant svg a text")).click();
  const banner = await app.waitFor(() => document.querySelector(".error-banner")?.textContent, { what: "banner" });
  assert.equal(banner, "Only HTTP and HTTPS links can be opened.");
  await app.driver.findElement(By.css('.error-banner button[aria-label="Dismiss error"]')).click();
  await expectAppIntact();
});

test("form controls and presentational tags in a reply are removed", async () => {
  await sendAndWait(
    '\n<form><input value="key"><textarea>paste your key</textarea><select><option>Allow</option></select><button>Allow</button></form>\n\n' +
      '<textarea>alone</textarea> <select><option>x</option></select> <font color="red" size="7">red</font> <marquee>moving</marquee> <center>mid</center> <big>big</big>',
  );
  const left = await app.value(() =>
    [...document.querySelectorAll(".message-column .markdown")].flatMap((markdown) =>
      [...markdown.querySelectorAll("form, input, textarea, select, option, button, font, marquee, center, big")].map((node) => node.localName),
    ),
  );
  assert.deepEqual(left, []);
  await expectAppIntact();
});

test("a long raw HTML block, sanitised a part at a time, keeps nothing the sanitiser removes and all it keeps", async () => {
  const hostile =
    '<script>window.__pwned = 1</script><img src="x.png" onerror="window.__pwned = 1"><a href="javascript:window.__pwned=1" onclick="x()">click</a>' +
    '<p style="position: fixed" class="modal-shade" id="root" data-copied="" aria-label="Permission required" role="alert">cover</p>' +
    '<form><input value="key"><button>Allow</button></form><svg onload="window.__pwned=1"><a href="?x"><text>t</text></a></svg>' +
    '<style>body { display: none }</style><iframe src="https://evil.test"></iframe><math><mtext href="?y">m</mtext></math><!-- note -->';
  const blocks = 80;
  await sendAndWait(`\n<div>\n${`${hostile}<span>kept <b>text</b></span>\n`.repeat(blocks)}</div>`);
  await untilFilled();
  const left = await app.value(() => {
    const view = [...document.querySelectorAll(".message-column .markdown")].at(-1);
    const nodes = [...view.querySelectorAll("*")];
    return {
      forbidden: view.querySelectorAll("script, style, form, input, button, iframe").length,
      attributes: [
        ...new Set(nodes.flatMap((node) => node.getAttributeNames().filter((name) => /^(on|data-|aria-)|^(style|class|id|role)$/.test(name)))),
      ],
      addressed: nodes.filter((node) => node.localName !== "a" && (node.hasAttribute("href") || node.hasAttribute("xlink:href"))).length,
      scripted: nodes.filter((node) => /^\s*javascript:/i.test(node.getAttribute("href") ?? "")).length,
      comments: document.createTreeWalker(view, NodeFilter.SHOW_COMMENT).nextNode() === null ? 0 : 1,
      kept: [...view.querySelectorAll("span > b")].filter((bold) => bold.textContent === "text").length,
      pwned: window.__pwned ?? null,
    };
  });
  assert.deepEqual(left, { forbidden: 0, attributes: [], addressed: 0, scripted: 0, comments: 0, kept: blocks, pwned: null });
  await expectAppIntact();
});

test("hostile permission names and titles: answers look as their kind, names and titles stay on one line with their bidi controls shown", async () => {
  await app.driver.findElement(By.css("button.new-chat")).click();
  await app.waitFor(() => window.__chatIdle() && document.querySelectorAll(".message").length === 0, { what: "new chat" });
  await send("Check this @fake:permission @fake:hostile-names");
  await app.waitFor(() => document.querySelectorAll(".approval-actions button").length === 4, { what: "permission card" });
  const card = await app.value(() => {
    const card = document.querySelector(".approval");
    const width = card.getBoundingClientRect().width;
    const title = card.querySelector(".approval-title");
    return {
      title: title.textContent.slice(0, 22),
      titleOneLine: title.getBoundingClientRect().height < 30,
      buttons: [...card.querySelectorAll(".approval-actions button")].map((button) => ({
        text: button.textContent.slice(0, 30),
        look: button.className,
        fits: button.getBoundingClientRect().width <= width && button.getBoundingClientRect().height < 60,
      })),
    };
  });
  assert.deepEqual(card, {
    title: "invoice[U+202E]fdp.exe",
    titleOneLine: true,
    buttons: [
      { text: "DenyAllow always", look: "primary", fits: true },
      { text: "Allow very very very very very", look: "primary", fits: true },
      { text: "Reject once", look: "control", fits: true },
      { text: "Reject[U+202E] syawlaReject al", look: "control", fits: true },
    ],
  });
  // The approval named "Deny" allows: the tool runs.
  await app.driver.findElement(By.css(".approval-actions button.primary")).click();
  await app.waitFor(() => window.__chatIdle() && /selected allow-always/.test(document.querySelector(".message-column").textContent), {
    what: "answered",
  });
  const frame = await app.value(() => {
    const heading = document.querySelector(".chat-header h1");
    const refresh = [...document.querySelectorAll(".chat-header button")].find((button) => button.textContent.trim() === "Refresh");
    const item = document.querySelector(".history-item.selected");
    return {
      heading: heading.textContent.slice(0, 22),
      tooltip: heading.title === heading.textContent,
      oneLine: heading.getBoundingClientRect().height < 30,
      refreshInside: refresh.getBoundingClientRect().right <= window.innerWidth,
      listed: item?.textContent.startsWith("invoice[U+202E]fdp.exe") ?? false,
    };
  });
  assert.deepEqual(frame, { heading: "invoice[U+202E]fdp.exe", tooltip: true, oneLine: true, refreshInside: true, listed: true });
  await expectAppIntact();
});

test("hostile agent content stays contained: huge diffs and image, a scripted SVG, links that must not open", async () => {
  const title = await app.value(() => document.title);
  await sendAndWait("\nContain this @fake:hostile-updates");
  // One card open at a time: the transcript lays out only the entries near the view, and one
  // card's 300 rows can push the other out of it.
  const diffs = [];
  for (const name of ["Rewrite big.txt", "Rewrite long.txt"]) {
    await app.value((_, name) => {
      const card = [...document.querySelectorAll(".tool-call")].find((details) => details.querySelector(".activity-title").textContent === name);
      card.scrollIntoView({ block: "nearest" });
      card.querySelector("summary").click();
    }, name);
    const diff = await app.waitFor(
      (_, name) => {
        const card = [...document.querySelectorAll(".tool-call")].find((details) => details.querySelector(".activity-title").textContent === name);
        const diff = card?.querySelector(".diff");
        if (!diff || card.querySelector(".diff-comparing")) return false;
        return {
          rows: diff.querySelector(".diff-lines").getAttribute("aria-rowcount"),
          laidOut: diff.querySelectorAll("tr[data-index]").length < 300,
          notes: [...diff.querySelectorAll(".content-note, .diff-more")].map((note) => note.innerText),
        };
      },
      // The pair of texts is compared for up to 3 s in a worker, after it has split them into
      // lines: on a loaded machine that takes longer than the usual wait.
      {
        what: `${name}: its diff shown`,
        limitMs: REPLY_LIMIT_MS,
        args: [name],
        describe: () =>
          [...document.querySelectorAll(".tool-call")].map((card) => ({
            title: card.querySelector(".activity-title")?.textContent,
            open: card.open,
            diff: card.querySelector(".diff") !== null,
            comparing: card.querySelector(".diff-comparing")?.textContent ?? null,
          })),
      },
    );
    diffs.push(diff);
    // Closed again, so the next card is where it was.
    await app.value((_, name) => {
      const card = [...document.querySelectorAll(".tool-call")].find((details) => details.querySelector(".activity-title")?.textContent === name);
      if (card?.open) card.querySelector("summary").click();
    }, name);
  }
  const whole = "Too long to compare line by line: the old text is shown removed and the new text added.";
  assert.deepEqual(diffs, [
    { rows: "300", laidOut: true, notes: [whole, "Show all 100,000 lines"] },
    { rows: "300", laidOut: true, notes: [whole, "Show all 200,000 lines"] },
  ]);
  // The pictures come in once the image worker has made them.
  const message = await app.waitFor(
    () => {
      const reply = [...document.querySelectorAll(".message.assistant")].at(-1);
      if (reply.querySelector(".content-image[aria-busy=true]")) return null;
      return {
        images: [...reply.querySelectorAll("img")].map((image) => [image.getAttribute("src").slice(0, 5), image.alt]),
        links: reply.querySelectorAll("a").length,
        names: [...reply.querySelectorAll(".content-link-name")].map((name) => name.textContent),
        notes: [...reply.querySelectorAll(".content-note")].map((note) => note.textContent.slice(0, 40)),
      };
    },
    { what: "the pictures made" },
  );
  assert.deepEqual(message, {
    images: [
      ["blob:", "Image from the agent"],
      ["blob:", "Image from the agent"],
    ],
    links: 0,
    names: ["Run this", "Secrets"],
    notes: ["Image not shown: its type “image/png;bas"],
  });
  await app.driver.findElement(By.xpath('//span[@class="content-link-name" and .="Run this"]')).click();
  assert.equal(await app.value(() => document.title), title, "neither the SVG nor the link ran anything");
  await expectAppIntact();
});
