// Test-only: happy-dom's Node.prototype.nodeName getter always answers "" and each subclass
// defines its own, whereas in a browser the one getter on Node.prototype serves every node.
// DOMPurify reads nodeName through that base getter, so under happy-dom it would judge every
// element nameless. Import this module before anything that imports DOMPurify.

const base = Object.getOwnPropertyDescriptor(Node.prototype, "nodeName");

if (base?.get && base.get.call(document.createElement("p")) === "") {
  Object.defineProperty(Node.prototype, "nodeName", {
    configurable: true,
    enumerable: base.enumerable,
    get(this: Node): string {
      for (let proto = Object.getPrototypeOf(this); proto && proto !== Node.prototype; proto = Object.getPrototypeOf(proto)) {
        const own = Object.getOwnPropertyDescriptor(proto, "nodeName");
        if (own?.get) return own.get.call(this);
      }
      return base.get!.call(this);
    },
  });
}

export {};
