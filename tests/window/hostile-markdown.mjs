// Replies that are hard on a Markdown converter or a layout engine, as an agent could send
// them: deep nesting, inputs that make the converter backtrack or recurse, and documents whose
// parts depend on each other. Shared by the hostile-reply window tests and the benchmarks.
// Each: its name, its text, and how it shows: "formatted", or "plain" (nested past the limit,
// or a run without white space past its limit).

const nestedEmphasis = (bytes) => {
  const open = "*a **b ";
  return open.repeat(Math.floor(bytes / open.length)) + "c";
};

export const HOSTILE_MARKDOWN = [
  ["deep quote nesting", `${">".repeat(10_000)} word`, "plain"],
  ["nested emphasis, 24 KB", nestedEmphasis(24_000), "formatted"],
  ["nested emphasis, 90 KB", nestedEmphasis(90_000), "formatted"],
  ["a run of list markers", "* ".repeat(5_000), "formatted"],
  ["setext underlines", "text line\n=\n".repeat(8_000), "formatted"],
  [
    "3,000 reference definitions and uses",
    Array.from({ length: 3_000 }, (_, i) => `[${i}]: /${i}\n`).join("") + Array.from({ length: 3_000 }, (_, i) => `[${i}]`).join(" "),
    "formatted",
  ],
  [
    "a table of very wide rows",
    `| ${Array.from({ length: 200 }, (_, i) => `h${i}`).join(" | ")} |\n|${"---|".repeat(200)}\n` + `| ${"cell | ".repeat(200)}\n`.repeat(40),
    "formatted",
  ],
  ["a table of 10,000 rows", `| n |\n|---|\n${Array.from({ length: 10_000 }, (_, i) => `| ${i} |\n`).join("")}`, "formatted"],
  ["a raw HTML block", `<div>\n${"<span>inline <b>bold</b></span>\n".repeat(2_000)}</div>`, "formatted"],
  ["deep list nesting", Array.from({ length: 200 }, (_, i) => `${"  ".repeat(i)}- item ${i}`).join("\n"), "plain"],
  // Runs past the limit of characters without white space: plain text before any conversion.
  ["unclosed brackets", "[".repeat(20_000) + "x", "plain"],
  ["unclosed code spans", "`a ".repeat(15_000), "formatted"],
  ["deep HTML nesting", "<div>".repeat(20_000) + "x", "plain"],
  ["many link destinations", "[a](<".repeat(10_000), "plain"],
  ["unclosed brackets between words", "[a ".repeat(20_000), "formatted"],
  ["link destinations between words", "[a](< ".repeat(10_000), "formatted"],
  ["letters under thousands of combining marks", `a\u0301\u0323${"\u0308".repeat(4_000)} `.repeat(23), "formatted"],
  ["an unclosed comment", `<!-- never closed\n\n${"all the rest of the reply\n".repeat(3_000)}`, "formatted"],
];
