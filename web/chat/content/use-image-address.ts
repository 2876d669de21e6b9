// The address an image element shows a picture from: a blob: address of the Blob made from its
// data, given up as soon as the view no longer needs it. Outside a web view's page (no workers,
// as in the tests) the picture comes from its data address.

import { useEffect, useState } from "react";
import { imageBlob } from "./image-decode";

/** The picture's address; undefined while it is being made, null when its data is not a picture's. */
export type ImageAddress = string | null | undefined;

export function useImageAddress(data: string, mimeType: string): ImageAddress {
  const direct = typeof Worker === "undefined" || typeof URL.createObjectURL !== "function";
  const [made, setMade] = useState<{ of: string; address: string | null } | null>(null);
  useEffect(() => {
    if (direct) return;
    let current = true;
    let address: string | null = null;
    void imageBlob(data, mimeType, () => current).then((blob) => {
      if (!current) return;
      address = blob ? URL.createObjectURL(blob) : null;
      setMade({ of: data, address });
    });
    return () => {
      current = false;
      if (address) URL.revokeObjectURL(address);
    };
  }, [direct, data, mimeType]);
  if (direct) return `data:${mimeType};base64,${data}`;
  return made?.of === data ? made.address : undefined;
}
