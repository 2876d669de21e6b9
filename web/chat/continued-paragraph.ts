// A long paragraph comes as several, each laid out apart (one flow of thousands of links or code
// spans takes the web view far longer than a frame), shown as one. The converter writes each
// later one with this class at the start of a piece (markdown-convert.ts); as the sanitiser
// removes every class, the page gives it back to the pieces that begin so
// (markdown-conversions.ts), and the styles join them.

export const CONTINUED_PARAGRAPH_CLASS = "continues-paragraph";

/** How a piece that continues a paragraph begins, as the converter writes it. */
export const CONTINUED_PARAGRAPH = `<p class="${CONTINUED_PARAGRAPH_CLASS}">`;
