import { render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { BrandSymbol, Icon, iconPaths } from "./icons";
import { resetStores } from "./testing/stores";

afterEach(() => resetStores());

describe("icons", () => {
  it("the set has its 34 names: 24, and one per tool kind", () => {
    expect(Object.keys(iconPaths)).toHaveLength(34);
  });

  it("an icon carries its extra class after `icon`, one path, and passes other attributes on", () => {
    const { container } = render(<Icon name="check" className="done" data-x="1" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("class")).toBe("icon done");
    expect(svg.getAttribute("data-x")).toBe("1");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.querySelectorAll("path")).toHaveLength(1);
    expect(svg.querySelector("path")!.getAttribute("d")).toBe(iconPaths.check);
  });

  it("an unknown name draws an empty 24 × 24 graphic", () => {
    const { container } = render(<Icon name="nope" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.childNodes).toHaveLength(0);
  });

  it("the brand symbol is a square and two strokes in the text colour", () => {
    const { container } = render(<BrandSymbol className="big" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("class")).toBe("brand-symbol big");
    expect([...svg.children].map((child) => child.tagName.toLowerCase())).toEqual(["rect", "path", "path"]);
  });
});
