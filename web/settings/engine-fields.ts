// Reading the engine's dashboard answers, which are hostile data: any field may be missing or
// of another type, and a page draws whatever arrives without breaking.

export type EngineRecord = Record<string, unknown>;

/** The value as a record when it is a JSON object (not an array), else null. */
export function recordOf(value: unknown): EngineRecord | null {
  return typeof value === "object" && value !== null && !Array.isArray(value) ? (value as EngineRecord) : null;
}

/** A field shown as text: a text as it is, a number or boolean as its text, anything else "". */
export function fieldText(record: EngineRecord, key: string): string {
  const value = record[key];
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

/** The first of the fields whose text is not empty, or "". */
export function firstFieldText(record: EngineRecord, keys: readonly string[]): string {
  for (const key of keys) {
    const text = fieldText(record, key);
    if (text !== "") return text;
  }
  return "";
}

/** The records of a list; anything that is not a list gives none, and items that are not records are left out. */
export function recordsOf(value: unknown): EngineRecord[] {
  if (!Array.isArray(value)) return [];
  return value.map(recordOf).filter((item): item is EngineRecord => item !== null);
}
