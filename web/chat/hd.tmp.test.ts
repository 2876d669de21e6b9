import { it } from "vitest";
import DOMPurify from "dompurify";
it("x", () => {
  DOMPurify.addHook("uponSanitizeElement", (node, data) => console.log("visit", data.tagName, node.parentNode?.nodeName, (node as Element).namespaceURI));
  console.log(DOMPurify.sanitize("<p>a</p><h1>T</h1>"));
  console.log(DOMPurify.removed.map((r: any) => r.element?.nodeName));
});
