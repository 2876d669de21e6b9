// The front end's package record, compiled in; the footer shows its version.
import manifest from "../package.json";

export const appManifest = manifest;
