// Markdown to HTML with markdown-it: CommonMark with GitHub's tables, strikethrough, bare links
// and task lists, raw HTML passed through. Its parser is built to take time in proportion to
// its input, also on the inputs that make other converters backtrack or recurse (the bench
// web/bench/markdown-libraries.bench.mjs compares it with the others). It needs no page: the
// conversion runs in a worker (markdown-worker.ts), and its HTML is sanitised on the page
// before it is shown.

import MarkdownIt, { type StateCore } from "markdown-it";

// A task list item begins with "[ ] ", "[x] " or "[X] ". The sanitiser removes form controls,
// so its state is shown as a ballot box character instead of a checkbox.
const TASK_MARKER = /^\[([ xX])\] /;

function taskLists(state: StateCore): void {
  const tokens = state.tokens;
  for (let i = 2; i < tokens.length; i++) {
    const inline = tokens[i];
    if (inline.type !== "inline" || tokens[i - 1].type !== "paragraph_open" || tokens[i - 2].type !== "list_item_open") continue;
    const first = inline.children?.[0];
    const marker = first?.type === "text" ? TASK_MARKER.exec(first.content) : null;
    if (!first || !marker) continue;
    first.content = `${marker[1] === " " ? "\u2610" : "\u2611"} ${first.content.slice(marker[0].length)}`;
  }
}

/** The converter: raw HTML on (the sanitiser decides what of it stays), bare links found. */
const markdown = new MarkdownIt({ html: true, linkify: true });
markdown.core.ruler.after("inline", "task-lists", taskLists);

// Bare links as GitHub finds them: with a scheme, an e-mail address, or a host after "www.".
// A bare host name alone ("main.py") stays text.
let wwwHost: RegExp | undefined;
markdown.linkify.add("www.", {
  validate(text, position, self) {
    wwwHost ??= new RegExp(`^${self.re.get_url_host_port().source}${self.re.get_path().source}`, "i");
    return wwwHost.exec(text.slice(position))?.[0].length ?? 0;
  },
  normalize(match) {
    match.url = `http://${match.url}`;
  },
});

// A comment that is never closed would hide everything after it, to the end of the reply: such
// raw HTML is shown as the text it is.
function unclosedComment(html: string): boolean {
  const opened = html.lastIndexOf("<!--");
  return opened >= 0 && html.indexOf("-->", opened + 4) < 0;
}
const rules = markdown.renderer.rules;
const asHtml = { block: rules.html_block!, inline: rules.html_inline! };
rules.html_block = (tokens, index, options, env, self) => {
  const content = tokens[index].content;
  return unclosedComment(content) ? `<p>${markdown.utils.escapeHtml(content)}</p>\n` : asHtml.block(tokens, index, options, env, self);
};
rules.html_inline = (tokens, index, options, env, self) => {
  const content = tokens[index].content;
  return unclosedComment(content) ? markdown.utils.escapeHtml(content) : asHtml.inline(tokens, index, options, env, self);
};

/** The text converted whole, not yet sanitised. */
export function convertMarkdown(text: string): string {
  return markdown.render(text);
}
