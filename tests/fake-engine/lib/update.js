// `corvane update --yes`: a pretend updater that talks on both streams and exits
// with FAKE_ENGINE_UPDATE_EXIT (0 and 3 mean finished to the client).

import fs from "node:fs";
import { options, sleep } from "./options.js";
import { writeStream } from "./output.js";

export async function runUpdate(args) {
  if (args.length !== 1 || args[0] !== "--yes") {
    await writeStream(process.stderr, `fake engine: unexpected update command line: ${JSON.stringify(args)}\n`);
    process.exit(64);
  }
  const out = (text) => writeStream(process.stdout, text);
  const err = (text) => writeStream(process.stderr, text);
  await out(`Checking for updates to Corvane ${options.version}…\n`);
  await err(`PYTHONUNBUFFERED=${process.env.PYTHONUNBUFFERED ?? "(unset)"}\n`);
  if (options.updateDelayMs > 0) await sleep(options.updateDelayMs);
  await out("Installing corvane-agent 0.10.0…\n");
  await err("warning: the dashboard restarts after the update\n");
  const code = options.updateExit;
  if ((code === 0 || code === 3) && options.releaseStateFile) fs.writeFileSync(options.releaseStateFile, "updated");
  if (code === 0) await out("Corvane is up to date.\n");
  else if (code === 3) await out("Corvane was updated. Restart the desktop app to finish.\n");
  else await err(`Update failed with code ${code}.\n`);
  process.exit(code);
}
