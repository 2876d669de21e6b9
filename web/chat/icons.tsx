// The front end's one icon set, drawn inline so icons follow the text colour and need no image
// files. Sizes come from the stylesheet (`.icon`, `.brand-symbol`), never from here.

import type { SVGProps } from "react";

export const iconPaths = {
  overview: "M3 3h7v7H3z M14 3h7v7h-7z M3 14h7v7H3z M14 14h7v7h-7z",
  chat: "M21 11.5a8.4 8.4 0 0 1-.9 3.8 8.5 8.5 0 0 1-7.6 4.7 8.4 8.4 0 0 1-3.8-.9L3 21l1.9-5.7A8.4 8.4 0 0 1 4 11.5a8.5 8.5 0 0 1 4.7-7.6 8.4 8.4 0 0 1 3.8-.9h.5a8.5 8.5 0 0 1 8 8z",
  connection: "M8 3v5 M16 3v5 M6 8h12v4a6 6 0 0 1-12 0z M12 18v4",
  link: "M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1 M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1",
  messaging: "M4 4h16v12H9l-5 4z M8 8h8 M8 12h5",
  activity: "M3 12h4l3-8 4 16 3-8h4",
  settings:
    "M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8 M9 3h6l.8 3 2.7 1.5 3 .1 1.5 5.2-2.5 1.7-1.6 2.7.3 3-5.2 1.5-1.8-2.4-3.1-.1-2 2.3-5-1.9.5-3-1.3-2.8-2.3-1.9L3 7l3 .1L8.8 6z",
  arrow: "M5 12h14 M13 6l6 6-6 6",
  external: "M8 5H5v14h14v-3 M13 5h6v6 M10 14l9-9",
  sparkle: "M12 3l2.5 6.5L21 12l-6.5 2.5L12 21l-2.5-6.5L3 12l6.5-2.5z",
  plus: "M12 5v14 M5 12h14",
  refresh: "M20 8V3l-4 4 M20 8a8 8 0 1 0 0 8",
  folder: "M3 7V5h6l2 3h10v11H3z",
  close: "M6 6l12 12 M6 18L18 6",
  send: "M12 19V5 M6 11l6-6 6 6",
  stop: "M6 6h12v12H6z",
  chevron: "M6 9l6 6 6-6",
  logout: "M10 4H4v16h6 M10 12h11 M17 8l4 4-4 4",
  check: "M5 12l4 4L19 6",
  cpu: "M7 7h10v10H7z M10 10h4v4h-4z M9 3v4 M15 3v4 M9 17v4 M15 17v4 M3 9h4 M3 15h4 M17 9h4 M17 15h4",
  history: "M3 4v5h5 M3 9a9 9 0 1 1 0 6 M12 7v5l3 2",
  monitor: "M3 4h18v13H3z M8 21h8 M12 17v4",
  sun: "M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8 M12 2v2 M12 20v2 M2 12h2 M20 12h2 M5 5l1.5 1.5 M17.5 17.5L19 19 M5 19l1.5-1.5 M17.5 6.5L19 5",
  moon: "M20.5 13A9 9 0 0 1 11 3.5 9 9 0 1 0 20.5 13z",
  // One per tool kind of the protocol.
  toolRead: "M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z M12 9a3 3 0 1 0 0 6 3 3 0 0 0 0-6",
  toolEdit: "M4 20h4L19 9l-4-4L4 16z M13 7l4 4",
  toolDelete: "M4 7h16 M9 7V4h6v3 M6 7l1 13h10l1-13 M10 11v6 M14 11v6",
  toolMove: "M4 8h13 M14 4l4 4-4 4 M20 16H7 M10 12l-4 4 4 4",
  toolSearch: "M11 4a7 7 0 1 0 0 14 7 7 0 0 0 0-14 M16 16l5 5",
  toolExecute: "M3 4h18v16H3z M7 9l3 3-3 3 M12 15h5",
  toolThink: "M9 18h6 M10 21h4 M12 3a6 6 0 0 0-3.5 10.9c.6.5 1 1.2 1 2.1h5c0-.9.4-1.6 1-2.1A6 6 0 0 0 12 3z",
  toolFetch: "M12 4v11 M7 10l5 5 5-5 M4 19h16",
  toolSwitchMode: "M7 7h10a5 5 0 0 1 0 10H7A5 5 0 0 1 7 7z M16 9.5a2.5 2.5 0 1 0 0 5 2.5 2.5 0 0 0 0-5",
  toolOther: "M14.7 6.3a4 4 0 0 0-5.4 5.2L3 17.8 6.2 21l6.3-6.3a4 4 0 0 0 5.2-5.4l-2.5 2.5-2.5-.5-.5-2.5z",
} as const;

export type IconName = keyof typeof iconPaths;

const brandBarPath = "M15 25.5C15 20.7 17.6 17.7 22.8 17.7H49";
const brandStemPath = "M33.5 17.7V38C33.5 43.2 36.5 45.8 41.7 45.8H45.5";

function classes(base: string, extra: string): string {
  return extra ? `${base} ${extra}` : base;
}

type IconProps = Omit<SVGProps<SVGSVGElement>, "name"> & { name: IconName | (string & {}); className?: string };

/** One icon of the set; a name outside it draws an empty graphic rather than failing. */
export function Icon({ name, className = "", ...rest }: IconProps) {
  const path = Object.hasOwn(iconPaths, name) ? iconPaths[name as IconName] : undefined;
  return (
    <svg
      className={classes("icon", className)}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={1.6}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      {...rest}
    >
      {path && <path d={path} />}
    </svg>
  );
}

export function BrandSymbol({ className = "" }: { className?: string }) {
  return (
    <svg className={classes("brand-symbol", className)} viewBox="0 0 64 64" fill="none" aria-hidden="true">
      <rect x={3} y={3} width={58} height={58} rx={14} stroke="currentColor" strokeOpacity={0.35} />
      <path d={brandBarPath} stroke="currentColor" strokeWidth={5} strokeLinecap="round" />
      <path d={brandStemPath} stroke="currentColor" strokeWidth={5} strokeLinecap="round" />
    </svg>
  );
}
