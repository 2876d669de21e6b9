// What a conversation lets the user choose (model, mode, reasoning effort), in the
// shapes the engine reports them: the standard `models`, `modes` and
// `configOptions` blocks, plus the product's own `_meta.corvane` block.

export const MODELS = [
  { modelId: "fake-large", name: "Fake Large", description: "Thorough answers", available: true },
  { modelId: "fake-small", name: "Fake Small", description: "Quick answers", available: true },
  { modelId: "fake-offline", name: "Fake Offline", description: "Needs a provider key", available: false },
];

export const MODES = [
  { id: "ask", name: "Ask", description: "Answers questions without changing files" },
  { id: "code", name: "Code", description: "Edits files in the workspace" },
  { id: "plan", name: "Plan", description: "Plans the work before acting" },
];

export const EFFORT_CONFIG_ID = "reasoning_effort";

export const EFFORTS = [
  { value: "low", name: "Low", description: "Fastest replies" },
  { value: "medium", name: "Medium", description: "Balanced" },
  { value: "high", name: "High", description: "Thinks longest" },
];

export const DEFAULT_CHOICES = { model: "fake-large", mode: "ask", effort: "medium" };

export function modelsBlock(current) {
  return {
    currentModelId: current,
    availableModels: MODELS.map((model) => ({
      modelId: model.modelId,
      name: model.name,
      // The current model is marked at the end of its description, as the engine does.
      description: model.modelId === current ? `${model.description} • current` : model.description,
      _meta: { corvane: { available: model.available } },
    })),
  };
}

export function modesBlock(current) {
  return { currentModeId: current, availableModes: MODES.map((mode) => ({ ...mode })) };
}

export function configOptions(effort) {
  return [
    {
      id: EFFORT_CONFIG_ID,
      name: "Reasoning effort",
      type: "select",
      currentValue: effort,
      options: EFFORTS.map((option) => ({ ...option })),
    },
  ];
}

export function modelIdentity(model) {
  return { provider: "fake", model, baseUrl: "http://127.0.0.1:9/v1" };
}

export function reasoningEffort(effort) {
  return { configId: EFFORT_CONFIG_ID, current: effort, options: EFFORTS.map((option) => ({ ...option })) };
}

/** Everything a session result carries about the choices of a conversation. */
export function settingsOf(choices) {
  return {
    models: modelsBlock(choices.model),
    modes: modesBlock(choices.mode),
    configOptions: configOptions(choices.effort),
    _meta: { corvane: { reasoningEffort: reasoningEffort(choices.effort), modelIdentity: modelIdentity(choices.model) } },
  };
}
