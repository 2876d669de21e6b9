// Reads what the engine lets the user choose for a conversation out of the results of the
// session and setting methods. Lenient: anything malformed is skipped, never reported.

export interface ChoiceOption {
  id: string;
  label: string;
  detail?: string;
  available?: boolean;
  /** The name of the group the agent put the option in. */
  group?: string;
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

/** A config option that no picker of its own shows, offered under "More options". */
export type MoreOption = { configId: string; name: string; description?: string } & (
  { type: "select"; current: string; options: ChoiceOption[] } | { type: "boolean"; current: boolean }
);

export interface SessionSettings {
  model?: SettingChoice;
  mode?: SettingChoice;
  modelIdentity?: ModelIdentity;
  effort?: SettingChoice & { configId: string };
  /** The agent's other config options, in its order. */
  more?: MoreOption[];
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

function parseChoiceOptions(list: unknown, idKey: string, labelKey: string, detailKey: string): ChoiceOption[] {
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

function makeSettingChoice(options: ChoiceOption[], wanted: unknown): SettingChoice | undefined {
  if (options.length === 0) return undefined;
  const wantedId = nonBlankString(wanted);
  return { current: options.find((option) => option.id === wantedId)?.id ?? options[0].id, options };
}

function parseModelIdentity(value: unknown): ModelIdentity | undefined {
  if (!isPlainObject(value)) return undefined;
  const { provider, model, baseUrl } = value;
  if (typeof provider !== "string" || typeof model !== "string" || typeof baseUrl !== "string") return undefined;
  return { provider, model, baseUrl };
}

/** Keys in the order model, mode, modelIdentity, effort, more, whatever set them first. */
function orderedSettings({ model, mode, modelIdentity, effort, more }: SessionSettings): SessionSettings {
  const settings: SessionSettings = {};
  if (model) settings.model = model;
  if (mode) settings.mode = mode;
  if (modelIdentity) settings.modelIdentity = modelIdentity;
  if (effort) settings.effort = effort;
  if (more) settings.more = more;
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

  // Config options replace the older `models` and `modes` blocks, as the protocol asks of an
  // agent that sends both; the product's own effort block stays the engine's way.
  const fromConfig = configChoices(result.configOptions);
  if (fromConfig.model) settings.model = fromConfig.model;
  if (fromConfig.mode) settings.mode = fromConfig.mode;
  if (!isPlainObject(effort) && fromConfig.effort) settings.effort = fromConfig.effort;
  if (fromConfig.more) settings.more = fromConfig.more;
  return orderedSettings(settings);
}

/** The settings after an agent's own `config_option_update`: its list replaces every part it drives. */
export function withConfigOptions(settings: SessionSettings, configOptions: unknown): SessionSettings {
  const { more: _old, ...kept } = settings;
  return orderedSettings({ ...kept, ...parseSessionSettings({ configOptions }) });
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

/** A select's values in their order, flattened out of their groups, each with its group's name. */
function selectValues(options: unknown): ChoiceOption[] {
  if (!Array.isArray(options)) return [];
  return options.flatMap((item) => {
    if (!isPlainObject(item) || !Array.isArray(item.options)) return parseChoiceOptions([item], "value", "name", "description");
    const group = nonBlankString(item.name) ?? nonBlankString(item.group);
    const values = parseChoiceOptions(item.options, "value", "name", "description");
    return group === undefined ? values : values.map((value) => ({ ...value, group }));
  });
}

type ConfigChoices = Partial<Record<ConfigKind, SettingChoice & { configId: string }>> & { more?: MoreOption[] };

/**
 * The choices an agent gives as config options (`configOptions`): the first select of each
 * kind drives its picker; every other option, booleans included, goes to `more`, in order.
 */
function configChoices(list: unknown): ConfigChoices {
  const choices: ConfigChoices = {};
  if (!Array.isArray(list)) return choices;
  const more: MoreOption[] = [];
  for (const item of list) {
    if (!isPlainObject(item)) continue;
    const configId = nonBlankString(item.id);
    if (configId === undefined) continue;
    const named = { configId, name: nonBlankString(item.name) ?? configId } as {
      configId: string;
      name: string;
      description?: string;
    };
    const description = nonBlankString(item.description);
    if (description !== undefined) named.description = description;
    if (item.type === "boolean") {
      if (typeof item.currentValue === "boolean") more.push({ ...named, type: "boolean", current: item.currentValue });
      continue;
    }
    if (item.type !== "select") continue;
    const choice = makeSettingChoice(selectValues(item.options), item.currentValue);
    if (!choice) continue;
    const kind = configKind(item);
    if (kind !== undefined && !choices[kind]) choices[kind] = { ...choice, configId };
    else more.push({ ...named, type: "select", ...choice });
  }
  if (more.length > 0) choices.more = more;
  return choices;
}

/** Marks a choice as made, whether or not the id is among its options. */
export function withCurrentChoice(settings: SessionSettings, kind: SettingKind, id: string): SessionSettings {
  const choice = settings[kind];
  return choice ? { ...settings, [kind]: { ...choice, current: id } } : settings;
}

/** Marks a value of one of the other config options as chosen. */
export function withMoreChoice(settings: SessionSettings, configId: string, value: string | boolean): SessionSettings {
  if (!settings.more) return settings;
  const more = settings.more.map((option) => {
    if (option.configId !== configId) return option;
    if (option.type === "boolean") return typeof value === "boolean" ? { ...option, current: value } : option;
    return typeof value === "string" ? { ...option, current: value } : option;
  });
  return { ...settings, more };
}
