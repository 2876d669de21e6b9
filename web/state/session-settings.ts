// Reads what the engine lets the user choose for a conversation out of the results of the
// session and setting methods. Lenient: anything malformed is skipped, never reported.

export interface ChoiceOption {
  id: string;
  label: string;
  detail?: string;
  available?: boolean;
}

export interface SettingChoice {
  current: string;
  options: ChoiceOption[];
  /** Set when the agent takes this choice as a session config option under this id. */
  configId?: string;
}

export interface ModelIdentity {
  provider: string;
  model: string;
  baseUrl: string;
}

export interface SessionSettings {
  model?: SettingChoice;
  mode?: SettingChoice;
  modelIdentity?: ModelIdentity;
  effort?: SettingChoice & { configId: string };
}

export type SettingKind = "model" | "effort" | "mode";

type PlainObject = Record<string, unknown>;

export const DEFAULT_EFFORT_CONFIG_ID = "reasoning_effort";

// The engine marks the chosen model in its description as well; the picker shows that itself.
const CURRENT_MARKER = /\s*\u2022\s*current$/;

export function isPlainObject(value: unknown): value is PlainObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function nonBlankString(value: unknown): string | undefined {
  return typeof value === "string" && /\S/.test(value) ? value : undefined;
}

/** The product's own `_meta.corvane` block of a result or list item, when there is one. */
function productMeta(value: PlainObject): PlainObject | undefined {
  const meta = value._meta;
  return isPlainObject(meta) && isPlainObject(meta.corvane) ? meta.corvane : undefined;
}

export function parseChoiceOptions(list: unknown, idKey: string, labelKey: string, detailKey: string): ChoiceOption[] {
  if (!Array.isArray(list)) return [];
  const options: ChoiceOption[] = [];
  for (const item of list) {
    if (!isPlainObject(item)) continue;
    const id = nonBlankString(item[idKey]);
    if (id === undefined) continue;
    const option: ChoiceOption = { id, label: nonBlankString(item[labelKey]) ?? id };
    const detail = nonBlankString(item[detailKey]);
    if (detail !== undefined) option.detail = detail;
    const available = productMeta(item)?.available;
    if (typeof available === "boolean") option.available = available;
    options.push(option);
  }
  return options;
}

export function makeSettingChoice(options: ChoiceOption[], wanted: unknown): SettingChoice | undefined {
  if (options.length === 0) return undefined;
  const wantedId = nonBlankString(wanted);
  return { current: options.find((option) => option.id === wantedId)?.id ?? options[0].id, options };
}

export function parseModelIdentity(value: unknown): ModelIdentity | undefined {
  if (!isPlainObject(value)) return undefined;
  const { provider, model, baseUrl } = value;
  if (typeof provider !== "string" || typeof model !== "string" || typeof baseUrl !== "string") return undefined;
  return { provider, model, baseUrl };
}

/** Keys in the order model, mode, modelIdentity, effort, whatever set them first. */
function orderedSettings({ model, mode, modelIdentity, effort }: SessionSettings): SessionSettings {
  const settings: SessionSettings = {};
  if (model) settings.model = model;
  if (mode) settings.mode = mode;
  if (modelIdentity) settings.modelIdentity = modelIdentity;
  if (effort) settings.effort = effort;
  return settings;
}

export function parseSessionSettings(result: unknown): SessionSettings {
  const settings: SessionSettings = {};
  if (!isPlainObject(result)) return settings;

  const { models, modes } = result;
  if (isPlainObject(models)) {
    const options = parseChoiceOptions(models.availableModels, "modelId", "name", "description").map((option) =>
      option.detail === undefined ? option : { ...option, detail: option.detail.replace(CURRENT_MARKER, "") },
    );
    const model = makeSettingChoice(options, models.currentModelId);
    if (model) settings.model = model;
  }
  if (isPlainObject(modes)) {
    const mode = makeSettingChoice(parseChoiceOptions(modes.availableModes, "id", "name", "description"), modes.currentModeId);
    if (mode) settings.mode = mode;
  }

  const meta = productMeta(result);
  const modelIdentity = parseModelIdentity(meta?.modelIdentity);
  if (modelIdentity) settings.modelIdentity = modelIdentity;
  const effort = meta?.reasoningEffort;
  if (isPlainObject(effort)) {
    const choice = makeSettingChoice(parseChoiceOptions(effort.options, "value", "name", "description"), effort.current);
    if (choice) settings.effort = { ...choice, configId: nonBlankString(effort.configId) ?? DEFAULT_EFFORT_CONFIG_ID };
  }

  // What the standard and product blocks leave out may come as config options; an agent that
  // sends `models`, `modes` and the product block never has these read.
  const fromConfig = configChoices(result.configOptions);
  if (!isPlainObject(models) && fromConfig.model) settings.model = fromConfig.model;
  if (!isPlainObject(modes) && fromConfig.mode) settings.mode = fromConfig.mode;
  if (!isPlainObject(effort) && fromConfig.effort) settings.effort = fromConfig.effort;
  return orderedSettings(settings);
}

type ConfigKind = SettingKind;

/** Which picker a select config option drives: by its category, else by its id. */
function configKind(option: PlainObject): ConfigKind | undefined {
  const category = option.category;
  if (category === "model") return "model";
  if (category === "mode") return "mode";
  if (category === "thought_level") return "effort";
  if (category !== undefined && category !== null) return undefined;
  const id = typeof option.id === "string" ? option.id.toLowerCase() : "";
  if (id === "model") return "model";
  if (id === "mode") return "mode";
  if (/effort|thought|reasoning/.test(id)) return "effort";
  return undefined;
}

/** A select's values, flattened out of their groups. */
function selectValues(options: unknown): unknown[] {
  if (!Array.isArray(options)) return [];
  return options.flatMap((item) => (isPlainObject(item) && Array.isArray(item.options) ? item.options : [item]));
}

/**
 * The choices an agent gives only as select config options (`configOptions`), for the kinds
 * the result does not give otherwise; the first option of a kind wins.
 */
function configChoices(list: unknown): Partial<Record<ConfigKind, SettingChoice & { configId: string }>> {
  const choices: Partial<Record<ConfigKind, SettingChoice & { configId: string }>> = {};
  if (!Array.isArray(list)) return choices;
  for (const item of list) {
    if (!isPlainObject(item) || item.type !== "select") continue;
    const configId = nonBlankString(item.id);
    const kind = configKind(item);
    if (configId === undefined || kind === undefined || choices[kind]) continue;
    const choice = makeSettingChoice(parseChoiceOptions(selectValues(item.options), "value", "name", "description"), item.currentValue);
    if (choice) choices[kind] = { ...choice, configId };
  }
  return choices;
}

/** Marks a choice as made, whether or not the id is among its options. */
export function withCurrentChoice(settings: SessionSettings, kind: SettingKind, id: string): SessionSettings {
  const choice = settings[kind];
  return choice ? { ...settings, [kind]: { ...choice, current: id } } : settings;
}
