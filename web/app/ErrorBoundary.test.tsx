import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ErrorBoundary, VIEW_FAILED_TEXT } from "./ErrorBoundary";

let broken = true;
function Fragile() {
  if (broken) throw new RangeError("Maximum call stack size exceeded");
  return <p>shown</p>;
}

function Page() {
  const [count, setCount] = useState(0);
  return (
    <main>
      <button type="button" onClick={() => setCount(count + 1)}>
        Pressed {count}
      </button>
      <ErrorBoundary fallback={() => <p>message failed</p>}>
        <Fragile />
      </ErrorBoundary>
    </main>
  );
}

afterEach(() => {
  broken = true;
  vi.restoreAllMocks();
});

describe("error boundary", () => {
  it("a failing part shows its fallback and the rest of the page keeps working", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    render(<Page />);
    expect(screen.getByText("message failed")).toBeTruthy();
    fireEvent.click(screen.getByRole("button"));
    expect(screen.getByRole("button").textContent).toBe("Pressed 1");
  });

  it("the page's notice renders the view again on request", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const { container } = render(
      <ErrorBoundary>
        <Fragile />
      </ErrorBoundary>,
    );
    expect(screen.getByRole("alert").textContent).toContain(VIEW_FAILED_TEXT);
    broken = false;
    fireEvent.click(screen.getByRole("button", { name: "Show it again" }));
    expect(container.textContent).toBe("shown");
  });
});
