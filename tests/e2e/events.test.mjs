// Events between windows: every listening window gets them, the sender too, in order.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startApp, waitFor } from "./harness.mjs";

test("an event reaches every window that listens, the sender included, in order", async () => {
  const app = await startApp();
  const main = await app.switchToLabel("main");
  assert.equal(await app.record("tab-claimed"), true);

  assert.deepEqual(await app.invoke("webview|create_webview_window", { label: "detached-7", url: "index.html?detachedTab=t7", width: 500, height: 400 }), { ok: true, value: null });
  await app.switchToLabel("detached-7");
  assert.equal(await app.record("tab-claimed"), true);
  assert.equal(await app.record("only-here"), true);

  // Sent from the second window: both windows get all three, in order.
  for (const n of [1, 2, 3]) assert.deepEqual(await app.invoke("event|emit", { event: "tab-claimed", payload: { n } }), { ok: true, value: null });
  await waitFor(async () => (await app.recorded("tab-claimed")).length === 3, { what: "events in detached-7" });
  assert.deepEqual(await app.recorded("tab-claimed"), [{ n: 1 }, { n: 2 }, { n: 3 }]);

  await app.session.switchToWindow(main);
  await waitFor(async () => (await app.recorded("tab-claimed")).length === 3, { what: "events in main" });
  assert.deepEqual(await app.recorded("tab-claimed"), [{ n: 1 }, { n: 2 }, { n: 3 }]);

  // emitTo reaches only its target; a window that does not listen gets nothing.
  const sent = await app.execAsync(`const done = arguments[0]; window.__PAVIX__.emitTo("detached-7", "only-here", "hi").then(() => done(true), (e) => done(String(e)));`);
  assert.equal(sent, true);
  const emitted = await app.execAsync(`const done = arguments[0]; window.__PAVIX__.emit("only-here", "all").then(() => done(true), (e) => done(String(e)));`);
  assert.equal(emitted, true);
  assert.deepEqual(await app.recorded("only-here"), []);
  await app.switchToLabel("detached-7");
  await waitFor(async () => (await app.recorded("only-here")).length === 2, { what: "events sent to detached-7" });
  assert.deepEqual(await app.recorded("only-here"), ["hi", "all"]);

  // After unlisten the window gets no more.
  await app.execAsync(
    `const done = arguments[0];
     window.__PAVIX__.listen("gone", () => window.__gone = (window.__gone || 0) + 1).then(async (unlisten) => {
       await window.__PAVIX__.emit("gone");
       unlisten();
       await window.__PAVIX__.emit("gone");
       setTimeout(() => done(true), 200);
     });`,
  );
  assert.equal(await app.exec("return window.__gone"), 1);
});
