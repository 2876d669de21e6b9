/** Replies hard on a Markdown converter or a layout engine: each its name, its text and how it shows. */
export declare const HOSTILE_MARKDOWN: ReadonlyArray<readonly [name: string, text: string, shows: "formatted" | "plain"]>;
