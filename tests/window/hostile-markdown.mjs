// Replies that are hard on a Markdown converter or a layout engine, as an agent could send
// them: deep nesting, inputs that make the converter backtrack or recurse, and documents whose
// parts depend on each other. Shared by the hostile-reply window tests and the benchmark.

const nestedEmphasis = (bytes) => {
  const open = "*a **b ";
  return open.repeat(Math.floor(bytes / open.length)) + "c";
};

export const HOSTILE_MARKDOWN = [
  ["deep quote nesting", `${">".repeat(10_000)} word`],
  ["nested emphasis, 24 KB", nestedEmphasis(24_000)],
  ["nested emphasis, 90 KB", nestedEmphasis(90_000)],
  ["a run of list markers", "* ".repeat(5_000)],
  ["setext underlines", "text line\n=\n".repeat(8_000)],
  ["3,000 reference definitions and uses", Array.from({ length: 3_000 }, (_, i) => `[${i}]: /${i}\n`).join("") + Array.from({ length: 3_000 }, (_, i) => `[${i}]`).join(" ")],
  ["a table of very wide rows", `| ${Array.from({ length: 200 }, (_, i) => `h${i}`).join(" | ")} |\n|${"---|".repeat(200)}\n` + `| ${"cell | ".repeat(200)}\n`.repeat(40)],
  ["a raw HTML block", `<div>\n${"<span>inline <b>bold</b></span>\n".repeat(2_000)}</div>`],
  ["deep list nesting", Array.from({ length: 200 }, (_, i) => `${"  ".repeat(i)}- item ${i}`).join("\n")],
  ["unclosed brackets", "[".repeat(20_000) + "x"],
  ["unclosed code spans", "`a ".repeat(15_000)],
  ["deep HTML nesting", "<div>".repeat(20_000) + "x"],
  ["many link destinations", "[a](<".repeat(10_000)],
];
