import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { resetStores } from "../chat/testing/stores";

const KEY = "corvane.desktop.appearance";

async function loadWith(stored: string | null) {
  vi.resetModules();
  if (stored === null) localStorage.removeItem(KEY);
  else localStorage.setItem(KEY, stored);
  const appearance = await import("./appearance");
  appearance.applyInitialTheme();
  return appearance;
}

beforeEach(() => document.documentElement.removeAttribute("data-theme"));
afterEach(() => {
  resetStores();
  localStorage.clear();
});

describe("appearance at load", () => {
  it.each([
    [null, "system"],
    ["light", "light"],
    ["dark", "dark"],
    ["system", "system"],
    ["", "system"],
    ["Dark", "system"],
    ["ligth", "system"],
  ])("stored %j starts as %s, and the stored text is left as it was", async (stored, expected) => {
    const { appearanceStore } = await loadWith(stored);
    expect(appearanceStore.get()).toBe(expected);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
    expect(localStorage.getItem(KEY)).toBe(stored);
  });
});

describe("appearance picker", () => {
  it("shows the three choices with the current one pressed, and a click changes store, page and storage", async () => {
    const { appearanceStore } = await loadWith("light");
    const { AppearancePicker } = await import("./AppearancePicker");
    render(<AppearancePicker />);
    const group = screen.getByRole("group", { name: "Appearance" });
    const buttons = [...group.querySelectorAll("button")];
    expect(buttons.map((button) => [button.getAttribute("aria-label"), button.title, button.getAttribute("aria-pressed")])).toEqual([
      ["Light appearance", "Light", "true"],
      ["Dark appearance", "Dark", "false"],
      ["System appearance", "System", "false"],
    ]);
    fireEvent.click(screen.getByRole("button", { name: "System appearance" }));
    expect([appearanceStore.get(), document.documentElement.getAttribute("data-theme"), localStorage.getItem(KEY)]).toEqual([
      "system",
      "system",
      "system",
    ]);
    expect(screen.getByRole("button", { name: "System appearance" }).getAttribute("aria-pressed")).toBe("true");
  });
});
