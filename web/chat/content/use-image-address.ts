// The address an image element shows a picture from: for large data, a blob: address of the
// Blob made from it, given up as soon as the view no longer needs it; for small data, or where
// the page cannot make blob: addresses, its data address.

import { useEffect, useState } from "react";
import { imageBlob, SLICE_CHARACTERS } from "./image-decode";

/** The picture's address; undefined while it is being made, null when its data is not a picture's. */
export type ImageAddress = string | null | undefined;

export function useImageAddress(data: string, mimeType: string): ImageAddress {
  const direct = data.length <= SLICE_CHARACTERS || typeof URL.createObjectURL !== "function";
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
