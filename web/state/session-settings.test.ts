import { describe, expect, it } from "vitest";
import { parseSessionSettings, withConfigOptions, withCurrentChoice, type SessionSettings } from "./session-settings";

const models = (availableModels: unknown, currentModelId?: unknown) => ({ models: { availableModels, currentModelId } });
const effort = (reasoningEffort: unknown) => ({ _meta: { corvane: { reasoningEffort } } });
const gpt = { modelId: "gpt", name: "GPT" };
const mini = { modelId: "mini", name: "Mini" };

describe("parseSessionSettings", () => {
  it.each<[string, unknown, SessionSettings]>([
    ["null", null, {}],
    ["a list", [gpt], {}],
    ["a text", "models", {}],
    ["no available models", models([], "gpt"), {}],
    ["only blank model ids", models([{ modelId: " " }, { modelId: "" }, "gpt", null], "gpt"), {}],
    [
      "the current model",
      models([gpt, mini], "mini"),
      {
        model: {
          current: "mini",
          options: [
            { id: "gpt", label: "GPT" },
            { id: "mini", label: "Mini" },
          ],
        },
      },
    ],
    [
      "an unknown current model",
      models([gpt, mini], "nope"),
      {
        model: {
          current: "gpt",
          options: [
            { id: "gpt", label: "GPT" },
            { id: "mini", label: "Mini" },
          ],
        },
      },
    ],
    ["a current id differing in case", models([gpt, mini], "MINI"), { model: expect.objectContaining({ current: "gpt" }) }],
    ["a current id with spaces", models([gpt, mini], " mini "), { model: expect.objectContaining({ current: "gpt" }) }],
    [
      "labels falling back to ids and duplicates kept",
      models([{ modelId: "a", name: "  " }, { modelId: "a" }]),
      {
        model: {
          current: "a",
          options: [
            { id: "a", label: "a" },
            { id: "a", label: "a" },
          ],
        },
      },
    ],
    [
      "model descriptions losing the current marker",
      models([
        { modelId: "a", description: "Fast • current" },
        { modelId: "b", description: "Fast•current" },
        { modelId: "c", description: " • current" },
        { modelId: "d", description: "Fast • current model" },
        { modelId: "e", description: "Fast • Current" },
      ]),
      {
        model: {
          current: "a",
          options: [
            { id: "a", label: "a", detail: "Fast" },
            { id: "b", label: "b", detail: "Fast" },
            { id: "c", label: "c", detail: "" },
            { id: "d", label: "d", detail: "Fast • current model" },
            { id: "e", label: "e", detail: "Fast • Current" },
          ],
        },
      },
    ],
    [
      "availability only as a boolean",
      models([
        { modelId: "a", _meta: { corvane: { available: false } } },
        { modelId: "b", _meta: { corvane: { available: "false" } } },
        { modelId: "c", _meta: { available: true } },
      ]),
      {
        model: {
          current: "a",
          options: [
            { id: "a", label: "a", available: false },
            { id: "b", label: "b" },
            { id: "c", label: "c" },
          ],
        },
      },
    ],
    [
      "modes keeping the current marker",
      { modes: { availableModes: [{ id: "ask", name: "Ask", description: "Asks • current" }], currentModeId: "ask" } },
      { mode: { current: "ask", options: [{ id: "ask", label: "Ask", detail: "Asks • current" }] } },
    ],
    [
      "an effort with its config id",
      effort({ options: [{ value: "low" }, { value: "high", name: "High", description: "Slow • current" }], current: "high", configId: "effort" }),
      {
        effort: {
          current: "high",
          options: [
            { id: "low", label: "low" },
            { id: "high", label: "High", detail: "Slow • current" },
          ],
          configId: "effort",
        },
      },
    ],
    ["an effort without a config id", effort({ options: [{ value: "low" }] }), { effort: expect.objectContaining({ configId: "reasoning_effort" }) }],
    [
      "an effort with a blank config id",
      effort({ options: [{ value: "low" }], configId: " " }),
      { effort: expect.objectContaining({ configId: "reasoning_effort" }) },
    ],
    ["an effort without options", effort({ options: [], current: "low" }), {}],
    [
      "a model identity, blank texts allowed",
      { _meta: { corvane: { modelIdentity: { provider: "", model: "m", baseUrl: "https://x" } } } },
      { modelIdentity: { provider: "", model: "m", baseUrl: "https://x" } },
    ],
    ["a model identity with a field that is not a text", { _meta: { corvane: { modelIdentity: { provider: "p", model: 1, baseUrl: "u" } } } }, {}],
    ["a product block that is not an object", { _meta: { corvane: [] } }, {}],
  ])("%s", (_, result, expected) => {
    expect(parseSessionSettings(result)).toEqual(expected);
  });

  it("builds its fields in order", () => {
    const settings = parseSessionSettings({
      _meta: { corvane: { reasoningEffort: { options: [{ value: "low" }] }, modelIdentity: { provider: "p", model: "m", baseUrl: "u" } } },
      modes: { availableModes: [{ id: "ask" }] },
      models: { availableModels: [gpt] },
    });
    expect(Object.keys(settings)).toEqual(["model", "mode", "modelIdentity", "effort"]);
  });
});

describe("withCurrentChoice", () => {
  const settings = parseSessionSettings(models([gpt, mini], "gpt"));

  it("marks the given id as chosen, even one outside the options", () => {
    expect(withCurrentChoice(settings, "model", "mini").model?.current).toBe("mini");
    expect(withCurrentChoice(settings, "model", "other").model?.current).toBe("other");
    expect(settings.model?.current).toBe("gpt");
  });

  it("returns the record unchanged when it has no choice of that kind", () => {
    expect(withCurrentChoice(settings, "effort", "high")).toBe(settings);
  });
});

describe("parseSessionSettings with config options", () => {
  const select = (id: string, category: string | undefined, values: string[], current: string) => ({
    id,
    ...(category ? { category } : {}),
    name: id,
    type: "select",
    currentValue: current,
    options: values.map((value) => ({ value, name: value.toUpperCase() })),
  });

  it("reads model, mode and effort from selects, with group names, and keeps the other options in order", () => {
    const settings = parseSessionSettings({
      configOptions: [
        select("model", "model", ["a", "b"], "b"),
        {
          id: "thinking",
          category: "thought_level",
          type: "select",
          currentValue: "hi",
          options: [
            {
              group: "g",
              name: "G",
              options: [
                { value: "lo", name: "Lo" },
                { value: "hi", name: "Hi" },
              ],
            },
          ],
        },
        select("approval", "mode", ["ask", "auto"], "missing"),
        { id: "flag", type: "boolean", currentValue: true },
        select("other", "custom", ["x"], "x"),
      ],
    });
    expect(settings).toEqual({
      model: {
        current: "b",
        configId: "model",
        options: [
          { id: "a", label: "A" },
          { id: "b", label: "B" },
        ],
      },
      mode: {
        current: "ask",
        configId: "approval",
        options: [
          { id: "ask", label: "ASK" },
          { id: "auto", label: "AUTO" },
        ],
      },
      effort: {
        current: "hi",
        configId: "thinking",
        options: [
          { id: "lo", label: "Lo", group: "G" },
          { id: "hi", label: "Hi", group: "G" },
        ],
      },
      more: [
        { configId: "flag", name: "flag", type: "boolean", current: true },
        { configId: "other", name: "other", type: "select", current: "x", options: [{ id: "x", label: "X" }] },
      ],
    });
  });

  it("config options win over the older models and modes; the product's effort block stays the engine's", () => {
    const both = {
      models: { currentModelId: "m", availableModels: [{ modelId: "m", name: "M" }] },
      modes: { currentModeId: "ask", availableModes: [{ id: "ask", name: "Ask" }] },
      configOptions: [select("reasoning_effort", undefined, ["low", "high"], "high"), select("model", "model", ["x"], "x")],
      _meta: { corvane: { reasoningEffort: { configId: "reasoning_effort", current: "low", options: [{ value: "low", name: "Low" }] } } },
    };
    const settings = parseSessionSettings(both);
    expect(settings.model).toEqual({ current: "x", configId: "model", options: [{ id: "x", label: "X" }] });
    expect(settings.mode).toEqual({ current: "ask", options: [{ id: "ask", label: "Ask" }] });
    expect(settings.effort).toEqual({ current: "low", configId: "reasoning_effort", options: [{ id: "low", label: "Low" }] });
    expect(settings.more).toBeUndefined();
  });

  it("an agent's own option update replaces what its list drives and keeps the rest", () => {
    const settings = parseSessionSettings({
      modes: { currentModeId: "ask", availableModes: [{ id: "ask" }] },
      configOptions: [select("x", "custom", ["a"], "a")],
    });
    const updated = withConfigOptions(settings, [select("model", "model", ["b", "c"], "c")]);
    expect(updated.mode?.current).toBe("ask");
    expect(updated.model?.current).toBe("c");
    expect(updated.more).toBeUndefined();
  });
});
