// One block of content an agent sent (in a message or a tool call): text as Markdown, an image
// from its data, a link by its name and address, an embedded resource as a code block under
// its address, audio as a line saying it is not played. Nothing here fetches, runs or
// navigates: an image comes only from its own data, and a link opens through the host, which
// opens web addresses alone.

import type { ContentBlock } from "@agentclientprotocol/sdk";
import type { MouseEvent } from "react";
import { errorText, invoke, patchState } from "../../state";
import { visibleControls } from "../chat-texts";
import { boundCombiningRuns } from "../combining-marks";
import { showsAsPlainText } from "../MessageEntry";
import { PlainTextView, sizeText } from "../PlainTextView";
import { FormattedText } from "../MessageEntry";
import { useImageAddress } from "./use-image-address";

// Raster formats and SVG, which an image element shows without running its scripts or loading
// what it names.
const IMAGE_TYPE = /^image\/(?:png|jpeg|gif|webp|bmp|avif|svg\+xml|x-icon|vnd\.microsoft\.icon)$/i;
/** Characters of image data past which the image is not shown (about 48 MB of picture). */
const IMAGE_DATA_LIMIT = 64 * 1024 * 1024;

/** Whether the address is one the host opens: a web address. */
function opensAsLink(address: string): boolean {
  try {
    const { protocol } = new URL(address);
    return protocol === "http:" || protocol === "https:";
  } catch {
    return false;
  }
}

function openLink(event: MouseEvent<HTMLAnchorElement>, address: string): void {
  event.preventDefault();
  invoke("open_external", { url: address }).catch((failure: unknown) => patchState({ error: errorText(failure) }));
}

function ResourceLinkView({ name, address }: { name: string; address: string }) {
  const shownAddress = visibleControls(address);
  const shownName = visibleControls(name) || shownAddress;
  return (
    <div className="content-link">
      {opensAsLink(address) ? (
        <a
          href={address}
          title={shownAddress}
          onClick={(event) => openLink(event, address)}
          onAuxClick={(event) => event.preventDefault()}
        >
          {shownName}
        </a>
      ) : (
        <span className="content-link-name" title="Only web links can be opened">
          {shownName}
        </span>
      )}{" "}
      <small className="content-address">{shownAddress}</small>
    </div>
  );
}

function ImageView({ data, mimeType, address }: { data: string; mimeType: string; address?: string | null }) {
  if (!IMAGE_TYPE.test(mimeType))
    return <p className="content-note">Image not shown: its type “{visibleControls(mimeType)}” is not a picture format.</p>;
  if (data.length > IMAGE_DATA_LIMIT)
    return <p className="content-note">Image not shown: at {sizeText(data.length)} it is too large.</p>;
  return <Picture data={data} mimeType={mimeType} name={address ? visibleControls(address) : "Image from the agent"} />;
}

function Picture({ data, mimeType, name }: { data: string; mimeType: string; name: string }) {
  const source = useImageAddress(data, mimeType);
  if (source === null) return <p className="content-note">Image not shown: its data is not base64.</p>;
  return (
    <figure className="content-image" aria-busy={source === undefined}>
      {source !== undefined && <img src={source} alt={name} decoding="async" loading="lazy" />}
    </figure>
  );
}

/** A text shown as written: plain text, bounded like a message's, past the converter's limits. */
export function CodeText({ text }: { text: string }) {
  return showsAsPlainText(text) ? <PlainTextView text={text} /> : <pre className="content-code">{boundCombiningRuns(text)}</pre>;
}

export function ContentBlockView({ block }: { block: ContentBlock }) {
  switch (block.type) {
    case "text":
      return <FormattedText text={block.text} />;
    case "image":
      return <ImageView data={block.data} mimeType={block.mimeType} address={block.uri} />;
    case "audio":
      return <p className="content-note">Audio ({visibleControls(block.mimeType)}) is not played here.</p>;
    case "resource_link":
      return <ResourceLinkView name={block.title ?? block.name} address={block.uri} />;
    case "resource": {
      const { resource } = block;
      return (
        <div className="content-resource">
          <small className="content-address">{visibleControls(resource.uri)}</small>
          {"text" in resource ? (
            <CodeText text={resource.text} />
          ) : (
            <p className="content-note">
              Binary content ({sizeText(resource.blob.length)}
              {resource.mimeType ? `, ${visibleControls(resource.mimeType)}` : ""}) is not shown.
            </p>
          )}
        </div>
      );
    }
    default:
      return <p className="content-note">Content of a kind this client does not show.</p>;
  }
}
