// `corvane acp`: the protocol session on standard input and output.

import { idleUntilLifetimeEnds, options } from "../options.js";
import { writeStream } from "../output.js";
import { recordMessage } from "../record.js";
import { buildAgent } from "./agent.js";
import { terminalLogin } from "./plain-agent.js";
import { RAW_KINDS, writeRaw } from "./raw-output.js";
import { createTransport } from "./transport.js";

function describe(message) {
  if ("method" in message) return "id" in message ? `${message.method} (id ${message.id})` : message.method;
  return `response to id ${message.id}`;
}

export async function runAcp(args = []) {
  if (args.includes("--login")) process.exit(terminalLogin());
  const chatter = options.has("stderr-chatter");
  const say = (text) => (chatter ? writeStream(process.stderr, `fake engine: ${text}\n`) : Promise.resolve());
  if (options.has("stubborn")) {
    for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) process.on(signal, () => say(`ignoring ${signal}`));
  }

  const readInput = !options.has("no-stdin");
  const transport = createTransport({
    readInput,
    onMessage: (message) => {
      recordMessage(message);
      void say(`received ${describe(message)}`);
    },
  });
  const exit = async (code) => {
    await say(`exiting with code ${code}`);
    await transport.drain();
    process.exit(code);
  };
  const rawKinds = (at) => new Set(options.rawAt === at ? RAW_KINDS.filter((kind) => options.has(kind)) : []);

  await say(`Corvane Agent v${options.version} (fake) starting in ${process.cwd()}, pid ${process.pid}`);
  await writeRaw(transport, rawKinds("start"));
  if (options.exitOn.has("start")) await exit(options.exitCode);

  const app = buildAgent({
    transport,
    exit,
    afterInitialize: () => writeRaw(transport, rawKinds("after-initialize")),
  });
  const connection = app.connect(transport.stream);

  if (!readInput) {
    await say("not reading standard input");
    idleUntilLifetimeEnds();
    return;
  }
  await connection.closed;
  await say("standard input closed");
  if (options.has("ignore-eof")) {
    idleUntilLifetimeEnds();
    return;
  }
  await exit(0);
}
