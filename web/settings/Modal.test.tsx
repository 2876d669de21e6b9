import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Modal } from "./Modal";

afterEach(cleanup);

function Frame({ close, locked = false }: { close: () => void; locked?: boolean }) {
  return (
    <Modal label="Settings" close={close} locked={locked} className="settings">
      <button type="button" disabled>
        Off
      </button>
      <button type="button">First</button>
      <select aria-label="Choice" />
      <a>No address</a>
      <button type="button">Last</button>
    </Modal>
  );
}

function showWithOpener(locked = false) {
  const opener = document.createElement("button");
  document.body.append(opener);
  opener.focus();
  const close = vi.fn();
  const view = render(<Frame close={close} locked={locked} />);
  return { opener, close, view };
}

const focused = () => (document.activeElement as HTMLElement | null)?.textContent || document.activeElement?.getAttribute("aria-label");

describe("Modal", () => {
  it("is a labelled modal dialog that takes the focus and gives it back", () => {
    const { opener, view } = showWithOpener();
    const dialog = screen.getByRole("dialog", { name: "Settings" });
    expect([dialog.className, dialog.getAttribute("aria-modal"), dialog.parentElement!.className]).toEqual(["modal settings", "true", "modal-shade"]);
    expect(focused()).toBe("First");
    view.unmount();
    expect(document.activeElement).toBe(opener);
    opener.remove();
  });

  it.each([
    ["Tab on the last", "Last", false, "First", "Tab"],
    ["Shift+Tab on the first", "First", true, "Last", "Tab"],
    // As this web view reports Shift+Tab.
    ["Shift+Tab without its key name", "First", true, "Last", "Unidentified"],
    ["Tab from outside the dialog", null, false, "First", "Tab"],
  ])("%s wraps the focus", (_, from, shiftKey, to, key) => {
    showWithOpener();
    if (from) screen.getByRole("button", { name: from }).focus();
    else (document.activeElement as HTMLElement).blur();
    fireEvent.keyDown(document.activeElement ?? document.body, { key, code: "Tab", shiftKey });
    expect(focused()).toBe(to);
  });

  it("Tab inside the dialog is left to the browser", () => {
    showWithOpener();
    const event = new KeyboardEvent("keydown", { key: "Tab", bubbles: true, cancelable: true });
    screen.getByRole("button", { name: "First" }).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });

  it.each([
    [false, 1],
    [true, 0],
  ])("Escape and a press on the shade close it unless locked (%s)", (locked, calls) => {
    const { close } = showWithOpener(locked);
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    const outer = vi.fn();
    window.addEventListener("keydown", outer);
    document.activeElement!.dispatchEvent(escape);
    window.removeEventListener("keydown", outer);
    expect([escape.defaultPrevented, outer.mock.calls.length]).toEqual([true, 0]);
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(close).toHaveBeenCalledTimes(calls);
    // The press on the shade does not go on to move the focus to the page.
    expect(fireEvent.mouseDown(document.querySelector(".modal-shade")!)).toBe(false);
    expect(close).toHaveBeenCalledTimes(calls * 2);
  });
});
