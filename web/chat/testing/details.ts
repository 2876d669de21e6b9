// Test-only: opens a details element as a click on its summary does.

import { act } from "@testing-library/react";

export function openDetails(details: HTMLDetailsElement): void {
  act(() => {
    details.open = true;
    details.dispatchEvent(new Event("toggle"));
  });
}
