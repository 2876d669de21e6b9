import { describe, expect, it } from "vitest";
import { imageBlob } from "./image-decode";

const bytesOf = async (blob: Blob | null) => (blob ? [...new Uint8Array(await blob.arrayBuffer())] : null);
// Bytes 0..255 over and over: every base64 character, across several slices.
const LONG = Uint8Array.from({ length: 600_000 }, (_, i) => i % 256);
const LONG_TEXT = Buffer.from(LONG).toString("base64");
const isLong = async (blob: Blob | null) => blob !== null && Buffer.from(await blob.arrayBuffer()).equals(LONG);

describe("imageBlob", () => {
  it.each([
    ["short data", "iVBORw0=", [0x89, 0x50, 0x4e, 0x47, 0x0d]],
    ["no data", "", []],
    ["spaces and line breaks between characters", "iV BO\nRw\r\n0=", [0x89, 0x50, 0x4e, 0x47, 0x0d]],
    ["a character that is not base64", "iVBO*w0=", null],
    ["a lone character left over", "iVBORw0=A", null],
  ])("%s", async (_, data, expected) => {
    expect(await bytesOf(await imageBlob(data, "image/png"))).toEqual(expected);
  });

  it("data over many slices comes whole, with its type; broken or padded before its end, it is no picture", async () => {
    const blob = await imageBlob(LONG_TEXT, "image/png");
    expect(blob?.type).toBe("image/png");
    expect(await isLong(blob)).toBe(true);
    // Line breaks that move the groups of four across the slice boundaries.
    const wrapped = LONG_TEXT.replace(/.{76}/g, "$&\n").replace(/^./, "$& ");
    expect(await isLong(await imageBlob(wrapped, "image/png"))).toBe(true);
    expect(await imageBlob(`${LONG_TEXT.slice(0, 400_000)}%${LONG_TEXT.slice(400_000)}`, "image/png")).toBeNull();
    expect(await imageBlob(`QQ==${LONG_TEXT}`, "image/png")).toBeNull();
  });

  it("stops between slices once the picture is no longer wanted", async () => {
    let asked = 0;
    expect(await imageBlob(LONG_TEXT, "image/png", () => ++asked < 2)).toBeNull();
    expect(asked).toBe(2);
  });
});
