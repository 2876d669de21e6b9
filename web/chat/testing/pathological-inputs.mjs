// The inputs on which Markdown converters are known to take more than linear time, made at
// any size as CommonMark's own pathological-input suite makes them. Shared by the converter's
// tests and the converter benchmark (web/bench/markdown-libraries.bench.mjs).

const range = (count) => Array.from({ length: count }, (_, i) => i);

/** Each: a name, `make(n)` giving the input of size about n repetitions, and optionally what the result holds. */
export const PATHOLOGICAL_INPUTS = [
  { name: "nested strong emphasis", make: (n) => "*a **a ".repeat(n) + "b" + " a** a*".repeat(n) },
  { name: "emphasis closers without openers", make: (n) => "a_ ".repeat(n) },
  { name: "emphasis openers without closers", make: (n) => "_a ".repeat(n) },
  { name: "link closers without openers", make: (n) => "a]".repeat(n) },
  { name: "link openers without closers", make: (n) => "[a".repeat(n) },
  { name: "mismatched openers and closers", make: (n) => "*a_ ".repeat(n) },
  { name: "openers and closers a multiple of 3", make: (n) => "a**b" + "c* ".repeat(n) },
  { name: "link openers and emphasis closers", make: (n) => "[ a_".repeat(n) },
  { name: "the pattern [ (](", make: (n) => "[ (](".repeat(n) },
  { name: "nested brackets", make: (n) => "[".repeat(n) + "a" + "]".repeat(n) },
  { name: "nested block quotes", make: (n) => "> ".repeat(n) + "a\n", expect: { selector: "blockquote", atLeast: 1 } },
  {
    name: "deeply nested lists",
    make: (n) =>
      range(Math.min(n, 1_000))
        .map((i) => `${" ".repeat(i)}* a\n`)
        .join(""),
    expect: { selector: "li", atLeast: 1 },
  },
  { name: "NUL in the input", make: (n) => "abc\u0000de\u0000".repeat(n) },
  {
    name: "runs of backticks",
    make: (n) =>
      range(Math.ceil(Math.sqrt(2 * n)))
        .map((i) => `e${"`".repeat(i + 1)}`)
        .join(""),
  },
  { name: "unclosed links in angle brackets", make: (n) => "[a](<b".repeat(n) },
  { name: "unclosed links", make: (n) => "[a](b".repeat(n) },
  { name: "unclosed comment openers", make: (n) => "</" + "<!--".repeat(n) },
  {
    name: "many reference definitions",
    make: (n) =>
      range(n)
        .map((i) => `[${i}]: /u${i}\n`)
        .join("") +
      range(n)
        .map((i) => `[${i}]`)
        .join(" "),
    expect: { selector: "a", atLeast: 2 },
  },
  { name: "setext underlines", make: (n) => "text line\n=\n".repeat(n), expect: { selector: "h1", atLeast: 2 } },
  {
    name: "table rows of many cells",
    make: (n) => `| ${"a | ".repeat(50)}\n|${"---|".repeat(50)}\n` + `| ${"b | ".repeat(50)}\n`.repeat(Math.ceil(n / 50)),
    expect: { selector: "td", atLeast: 50 },
  },
  { name: "many list markers", make: (n) => "* ".repeat(n) },
];
