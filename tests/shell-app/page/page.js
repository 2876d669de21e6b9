// Test page of the shell layer: exposes small helpers that the window tests call through
// WebDriver's executeAsyncScript.
function invoke(cmd, args = {}) {
  return window.__corvaneShell.invoke(cmd, args);
}

function channel(onmessage) {
  const id = window.__corvaneShell.register(onmessage);
  return { __corvaneChannel: id };
}

async function burst(count, threads) {
  const received = [];
  let done;
  const all = new Promise((resolve) => (done = resolve));
  const events = channel((message) => {
    received.push(message.seq);
    if (received.length === count) done();
  });
  await invoke("test_burst", { events, count, threads });
  await all;
  const inOrder = received.every((seq, index) => seq === index);
  return { count: received.length, inOrder };
}

async function listenOnce(event) {
  const seen = [];
  const handlerId = window.__corvaneShell.register((message) => seen.push(message));
  const eventId = await invoke("plugin:event|listen", { event, handler: handlerId });
  return { eventId, seen };
}

window.shellTest = { invoke, channel, burst, listenOnce };
document.getElementById("status").textContent = "ready";
