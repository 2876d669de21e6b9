// The icon of each tool kind an agent may name; any other kind shows as "other".

import type { IconName } from "../icons";

const KIND_ICONS: Record<string, IconName> = {
  read: "toolRead",
  edit: "toolEdit",
  delete: "toolDelete",
  move: "toolMove",
  search: "toolSearch",
  execute: "toolExecute",
  think: "toolThink",
  fetch: "toolFetch",
  switch_mode: "toolSwitchMode",
  other: "toolOther",
};

export function kindIcon(kind: string | undefined): IconName {
  return (kind !== undefined && Object.hasOwn(KIND_ICONS, kind) ? KIND_ICONS[kind] : undefined) ?? "toolOther";
}
