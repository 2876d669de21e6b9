import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SettingChoice } from "../state";
import { ModelPicker } from "./ModelPicker";
import { resetStores } from "./testing/stores";

afterEach(() => resetStores());

const twenty: SettingChoice = {
  current: "p:m0",
  options: Array.from({ length: 20 }, (_, i) => ({ id: `p:m${i}`, label: `Model ${i}` })),
};

const models: SettingChoice = {
  current: "openai:gpt-5",
  options: [
    { id: "openai:gpt-5", label: "GPT-5", detail: "Fast reasoning" },
    { id: "custom:lab:qwen3", label: "Qwen 3" },
    { id: "anthropic:big", label: "Big model", detail: "Careful" },
  ],
};

function open(setting: SettingChoice = models, props: Partial<Parameters<typeof ModelPicker>[0]> = {}) {
  const onPick = vi.fn();
  const view = render(<ModelPicker setting={setting} disabled={false} onPick={onPick} {...props} />);
  const button = view.container.querySelector<HTMLButtonElement>(".model-button")!;
  fireEvent.click(button);
  const search = screen.getByRole("combobox");
  const highlighted = () => view.container.querySelector(".model-option.highlighted")?.getAttribute("data-index");
  const key = (name: string) => fireEvent.keyDown(search, { key: name });
  return { ...view, onPick, button, search, highlighted, key };
}

describe("model picker", () => {
  it("shows the model without its provider, with the label as tooltip, named as the model choice", () => {
    render(<ModelPicker setting={{ ...models, current: "custom:lab:qwen3" }} disabled={false} onPick={() => {}} />);
    const button = screen.getByRole("button");
    expect(button.textContent).toBe("qwen3");
    expect(button.title).toBe("Qwen 3");
    expect(button.getAttribute("aria-label")).toBe("Model: qwen3");
  });

  it("opens on the current option with the search focused", async () => {
    const { search, highlighted, button } = open({ ...twenty, current: "p:m5" });
    expect(document.activeElement).toBe(search);
    expect(button.getAttribute("aria-expanded")).toBe("true");
    await waitFor(() => expect(highlighted()).toBe("5"));
    expect(search.getAttribute("aria-activedescendant")).toMatch(/-5$/);
  });

  it("pages by 7 and steps by 1 within the list", async () => {
    const { highlighted, key } = open(twenty);
    await waitFor(() => expect(highlighted()).toBe("0"));
    const seen = ["PageDown", "PageDown", "PageDown", "PageUp", "ArrowDown", "ArrowUp", "ArrowUp"].map((name) => {
      key(name);
      return highlighted();
    });
    expect(seen).toEqual(["7", "14", "19", "12", "13", "12", "11"]);
  });

  it("Enter picks the highlighted option and returns the focus to the button", async () => {
    const { highlighted, key, onPick, button, container } = open();
    await waitFor(() => expect(highlighted()).toBe("0"));
    key("ArrowDown");
    key("Enter");
    expect(onPick).toHaveBeenCalledWith("custom:lab:qwen3");
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("picking the current option closes the menu and calls nothing", async () => {
    const { onPick, container } = open();
    fireEvent.click(screen.getByRole("option", { name: /GPT-5/ }));
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(onPick).not.toHaveBeenCalled();
  });

  it("searches id, label and detail with every word, in any case", async () => {
    const { search, container, key, onPick } = open();
    fireEvent.change(search, { target: { value: "CAREFUL anthropic" } });
    expect([...container.querySelectorAll(".model-option")].map((option) => option.getAttribute("title"))).toEqual(["anthropic:big"]);
    fireEvent.change(search, { target: { value: "nothing matches" } });
    expect(screen.getByText("No choices match your search.")).toBeTruthy();
    expect(search.getAttribute("aria-activedescendant")).toBeNull();
    key("Enter");
    expect(onPick).not.toHaveBeenCalled();
  });

  it("Escape closes the menu without reaching the document's key handlers", () => {
    const outer = vi.fn();
    document.addEventListener("keydown", outer);
    const { key, container, button } = open();
    key("Escape");
    document.removeEventListener("keydown", outer);
    expect(outer).not.toHaveBeenCalled();
    expect(container.querySelector(".model-menu")).toBeNull();
    expect(document.activeElement).toBe(button);
  });

  it("a press outside closes the menu; ArrowDown on the button opens it", () => {
    const { container, button } = open();
    fireEvent.pointerDown(document.body);
    expect(container.querySelector(".model-menu")).toBeNull();
    fireEvent.keyDown(button, { key: "ArrowDown" });
    expect(container.querySelector(".model-menu")).not.toBeNull();
  });

  it("closes when it becomes disabled while open", () => {
    const { container, rerender, onPick } = open();
    rerender(<ModelPicker setting={models} disabled onPick={onPick} />);
    expect(container.querySelector(".model-menu")).toBeNull();
  });

  it("without options the button is disabled and shows the label", () => {
    render(<ModelPicker setting={undefined} disabled={false} onPick={() => {}} />);
    render(<ModelPicker setting={undefined} disabled={false} onPick={() => {}} label="Reasoning effort" />);
    const buttons = screen.getAllByRole("button") as HTMLButtonElement[];
    expect(buttons.map((button) => [button.textContent, button.disabled])).toEqual([
      ["Model", true],
      ["Reasoning effort", true],
    ]);
  });

  it("shifts the menu left to end 12 px before the window's edge", async () => {
    const { container } = render(<ModelPicker setting={models} disabled={false} onPick={() => {}} />);
    const picker = container.querySelector<HTMLElement>(".model-picker")!;
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return (this === picker ? { left: 1000, width: 200 } : { left: 1000, width: 380 }) as DOMRect;
    });
    await act(async () => fireEvent.click(container.querySelector(".model-button")!));
    expect(container.querySelector<HTMLElement>(".model-menu")!.style.left).toBe(`${innerWidth - 12 - 1000 - 380}px`);
    vi.restoreAllMocks();
  });
});

describe("after a pick through the real setting flow", () => {
  it("the button keeps the focus while the change applies and after it", async () => {
    const { FakeHost } = await import("../state/testing/fake-host");
    const { connect, patchState: patch, appStore } = await import("../state");
    const { ChatShell } = await import("./ChatShell");
    const host = new FakeHost().install();
    try {
      host.engineEnv = { FAKE_ENGINE_SCENARIO: "slow-settings", FAKE_ENGINE_DELAY_MS: "300" };
      patch({ preferences: { executable: null, cwd: host.workspace, closeToTray: null } });
      await connect();
      expect(appStore.get().status).toBe("ready");
      const view = render(<ChatShell active />);
      const button = view.container.querySelector<HTMLButtonElement>(".model-button")!;
      fireEvent.click(button);
      const search = view.container.querySelector<HTMLInputElement>(".model-menu input")!;
      fireEvent.change(search, { target: { value: "small" } });
      fireEvent.keyDown(search, { key: "Enter" });
      await waitFor(() => expect(appStore.get().changing).toBe(true));
      await act(async () => {});
      expect(document.activeElement).toBe(button);
      // A browser takes the focus from a natively disabled control (this DOM does not).
      expect([button.disabled, button.getAttribute("aria-disabled")]).toEqual([false, "true"]);
      await waitFor(() => expect(appStore.get().changing).toBe(false), { timeout: 10_000 });
      expect(appStore.get().settings.model?.current).toBe("fake-small");
      expect(document.activeElement).toBe(button);
      expect(button.disabled).toBe(false);
    } finally {
      host.uninstall();
    }
  }, 30_000);
});
