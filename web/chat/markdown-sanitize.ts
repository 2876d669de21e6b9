// The converted HTML of a message, sanitised on the page with DOMPurify before it is shown. A
// reply must not look like the application nor act on it:
// - no class, id, name, role, data or ARIA attribute survives, so it can neither borrow the
//   application's own styles (an overlay, a card, a button's "Copied" state), nor name an
//   element of the page, nor present itself as the application's own region or alert;
// - no form control, which would look like one of the application's fields or buttons, and
//   no presentational tag, which would style the text although `style` is forbidden;
// - only a link element (`a`, in HTML or SVG) keeps an address: the view hands its clicks to
//   the host. Any other element with one (MathML makes every element with `href` a link) has
//   it removed, so nothing in a reply can make the page navigate.

import DOMPurify from "dompurify";

const FORM_CONTROLS = [
  "form",
  "input",
  "textarea",
  "select",
  "option",
  "optgroup",
  "datalist",
  "button",
  "fieldset",
  "legend",
  "label",
  "output",
  "meter",
  "progress",
];
const PRESENTATIONAL = ["font", "basefont", "marquee", "blink", "center", "big", "spacer", "nobr", "tt", "strike"];

const SANITIZE_CONFIG = {
  FORBID_TAGS: ["style", "iframe", "dialog", ...FORM_CONTROLS, ...PRESENTATIONAL],
  FORBID_ATTR: ["style", "class", "id", "name", "role"],
  // Nor may it announce itself to assistive technology as a part of the application.
  ALLOW_ARIA_ATTR: false,
  ALLOW_DATA_ATTR: false,
};

function keepAddressOnLinksOnly(node: Element): void {
  if (!node.attributes || node.localName === "a") return;
  // `href` in no namespace or in XLink's.
  for (const attribute of [...node.attributes])
    if (attribute.localName === "href" || attribute.name === "xlink:href") node.removeAttributeNode(attribute);
}

// An instance of its own, configured once: passing the configuration with every call makes
// DOMPurify rebuild its allow-lists each time, a large part of a short message's cost.
let chatPurifier: ReturnType<typeof DOMPurify> | undefined;

/** The sanitised tree, as the page builds it from the HTML (limits are counted on it). */
export function sanitizeToFragment(html: string): DocumentFragment {
  if (!chatPurifier) {
    chatPurifier = DOMPurify(window);
    chatPurifier.setConfig({ ...SANITIZE_CONFIG, RETURN_DOM_FRAGMENT: true });
    chatPurifier.addHook("afterSanitizeAttributes", keepAddressOnLinksOnly);
  }
  return chatPurifier.sanitize(html) as unknown as DocumentFragment;
}

/** The tree as HTML again, for the view to set whole. */
export function serializeFragment(fragment: DocumentFragment): string {
  const holder = document.createElement("div");
  holder.append(fragment);
  return holder.innerHTML;
}

export function sanitizeHtml(html: string): string {
  return serializeFragment(sanitizeToFragment(html));
}
