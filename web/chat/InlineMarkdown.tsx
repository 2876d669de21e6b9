// One line of an agent's text with its inline Markdown (emphasis, code, links) drawn as
// elements: the agent's text never becomes markup, and a link opens in the browser only when
// it is an https address.

import { Lexer, type Token } from "marked";
import type { ReactNode } from "react";
import { openExternalLink } from "../settings/workspace-request";

type Inline = Token & { tokens?: Token[]; text?: string; href?: string };

function draw(tokens: Token[] | undefined, key: string): ReactNode[] {
  return (tokens ?? []).map((raw, index) => {
    const token = raw as Inline;
    const id = `${key}.${index}`;
    switch (token.type) {
      case "strong":
        return <strong key={id}>{draw(token.tokens, id)}</strong>;
      case "em":
        return <em key={id}>{draw(token.tokens, id)}</em>;
      case "codespan":
        return <code key={id}>{token.text}</code>;
      case "del":
        return <del key={id}>{draw(token.tokens, id)}</del>;
      case "link": {
        const href = token.href ?? "";
        if (!href.startsWith("https://")) return <span key={id}>{draw(token.tokens, id)}</span>;
        return (
          <a
            key={id}
            href={href}
            onClick={(event) => {
              event.preventDefault();
              void openExternalLink(href).catch(() => {});
            }}
          >
            {draw(token.tokens, id)}
          </a>
        );
      }
      case "br":
        return " ";
      default:
        return token.tokens ? <span key={id}>{draw(token.tokens, id)}</span> : (token.text ?? token.raw);
    }
  });
}

export function InlineMarkdown({ text }: { text: string }) {
  let tokens: Token[];
  try {
    tokens = Lexer.lexInline(text);
  } catch {
    return <>{text}</>;
  }
  return <>{draw(tokens, "m")}</>;
}
