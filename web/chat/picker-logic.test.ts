import { describe, expect, it } from "vitest";
import { filterOptions, menuOffset, pickerTexts, steppedHighlight, withoutProvider } from "./picker-logic";

describe("button text of a model id", () => {
  it.each([
    ["openai:gpt-5", "gpt-5"],
    ["custom:local:qwen3", "qwen3"],
    ["custom:local", "local"],
    ["llama3", "llama3"],
    ["openrouter:meta/llama:free", "meta/llama:free"],
  ])("%s shows %s", (id, shown) => {
    expect(withoutProvider(id)).toBe(shown);
  });

  it("the effort picker shows the label and its own texts", () => {
    const texts = pickerTexts("Reasoning effort");
    expect(texts.buttonText({ id: "high", label: "High" })).toBe("High");
    expect(texts.buttonText(undefined)).toBe("Reasoning effort");
    expect([texts.placeholder, texts.searchLabel, texts.listLabel]).toEqual([
      "Search reasoning effort…",
      "Search reasoning effort",
      "Reasoning effort",
    ]);
    expect(pickerTexts("Model").buttonText(undefined)).toBe("Model");
  });

  it.each([
    ["Reasoning effort", { id: "high", label: "High" }, "Reasoning effort: High"],
    ["Reasoning effort", undefined, "Reasoning effort"],
    ["Model", { id: "openai:gpt-5", label: "GPT-5" }, "Model: gpt-5"],
    ["Model", undefined, "Model"],
  ])("the %s button's name holds its visible text", (label, current, name) => {
    expect(pickerTexts(label).buttonLabel(current)).toBe(name);
  });
});

describe("search", () => {
  const options = [
    { id: "openai:gpt-5", label: "GPT-5", detail: "Fast reasoning" },
    { id: "anthropic:big", label: "Big model" },
    { id: "openai:mini", label: "Mini", detail: "Small and cheap" },
  ];

  it("keeps options holding every term in id, label or detail, any case and order", () => {
    expect(filterOptions(options, "  REASONING   openai ").map((option) => option.id)).toEqual(["openai:gpt-5"]);
    expect(filterOptions(options, "openai").map((option) => option.id)).toEqual(["openai:gpt-5", "openai:mini"]);
    expect(filterOptions(options, "")).toEqual(options);
    expect(filterOptions(options, "nothing here")).toEqual([]);
  });

  it("does not match across the blank that joins id and label", () => {
    expect(filterOptions([{ id: "a", label: "b" }], "ab")).toEqual([]);
  });
});

describe("keyboard steps", () => {
  it.each([
    // key, from, count, to
    ["PageDown", 0, 20, 7],
    ["PageDown", 7, 20, 14],
    ["PageDown", 14, 20, 19],
    ["PageUp", 19, 20, 12],
    ["PageUp", 3, 20, 0],
    ["ArrowDown", 19, 20, 19],
    ["ArrowUp", 0, 20, 0],
    ["ArrowDown", 0, 0, 0],
  ])("%s from %i of %i goes to %i", (key, from, count, to) => {
    expect(steppedHighlight(key, from, count)).toBe(to);
  });

  it("ignores other keys", () => {
    expect(steppedHighlight("Home", 3, 20)).toBeUndefined();
  });
});

describe("menu placement", () => {
  it.each([
    // picker left, menu width, window width, offset
    [100, 380, 1180, 0],
    [1000, 380, 1180, -212],
    [300, 380, 380, -288],
    [5, 380, 1180, 7],
  ])("picker at %i, menu %i wide, window %i: shift %i", (left, width, window, offset) => {
    expect(menuOffset(left, width, window)).toBe(offset);
  });
});
