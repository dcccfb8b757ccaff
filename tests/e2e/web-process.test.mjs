// When the web process of a page ends, the window loads the page again; when
// it ends again soon after, the window shows a plain message instead of
// reloading in a loop.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";
import { editorText, names, type, writeFile } from "./documents-support.mjs";
import { makeUserFolders, sleep, startApp, startReconnectableApp, waitFor } from "./harness.mjs";

async function killWebProcesses(page) {
  const pids = await page.webProcessIds();
  assert.ok(pids.length > 0, "no web process found");
  for (const pid of pids) process.kill(pid, "SIGKILL");
}

test("a page whose web process ends is loaded again, and one that ends again soon makes way for a message", async (t) => {
  const folders = makeUserFolders();
  const app = await startReconnectableApp({ folders, args: [writeFile(folders, "notes.txt", "saved notes\n")] });
  t.after(() => app.stop());
  let page = await app.connect();
  const tabs = ["notes.txt"];
  await waitFor(async () => JSON.stringify(await names(page)) === JSON.stringify(tabs), { what: "the notes tab" });
  await type(page, "unsaved words");
  // Past the session save's delay.
  await sleep(700);
  await page.exec("window.__marker = 1");

  // WebKit ends the driver's session along with the page; a new one finds
  // the page loaded afresh and answering.
  await killWebProcesses(page);
  page = await waitFor(() => app.connect().catch(() => null), { timeoutMs: 20000, what: "a session with the reloaded page" });
  assert.equal(await page.exec("return location.href"), "pavix://localhost/index.html");
  assert.equal(await page.exec("return window.__marker === undefined"), true);
  assert.deepEqual(await page.invoke("app|name"), { ok: true, value: "Pavix" });
  // The session brings the tab back, with its unsaved text.
  await waitFor(async () => JSON.stringify(await names(page)) === JSON.stringify(tabs), { what: `tabs ${tabs.join(", ")}` });
  await waitFor(async () => (await editorText(page)).includes("unsaved words"), { what: "the unsaved text back" });
  assert.match(app.output.join(""), /pavix: the page of window main ended \(its web process crashed\); reloading it\n/);

  await killWebProcesses(page);
  page = await waitFor(() => app.connect({ bridge: false }).catch(() => null), { timeoutMs: 20000, what: "a session after the second end" });
  const shown = await waitFor(() => page.exec("return document.readyState === 'complete' && document.body && document.body.innerText"), {
    what: "the message",
  });
  assert.match(shown, /This window stopped working twice in a short time, so it was not loaded again\./);
  assert.match(app.output.join(""), /pavix: the page of window main ended again within 60 s \(its web process crashed\); showing a message instead of reloading it\n/);
  assert.equal(app.process.exitCode, null);
});

// A crash of the app itself leaves its signal and a backtrace in the output,
// and the process still ends by that signal rather than hanging in a handler.
test("a fatal signal in the app is reported with a backtrace and ends it", async (t) => {
  const app = await startReconnectableApp();
  t.after(() => app.stop());
  await app.connect();
  const ended = new Promise((resolve) => app.process.once("exit", (code, signal) => resolve({ code, signal })));
  app.process.kill("SIGSEGV");
  assert.deepEqual(await Promise.race([ended, sleep(10000).then(() => "still running")]), { code: null, signal: "SIGSEGV" });
  assert.match(app.output.join(""), /pavix: fatal signal SEGV; backtrace:\n.*\(main\+0x[0-9a-f]+\)/s);
});

// A page that crashes under the driver's own session leaves the app running
// without a session; the test's end must still end it, or the test file's
// process would wait on the app's output forever.
test("an app whose page crashed under the driver's session ends with its test", async () => {
  const app = await startApp();
  const pid = app.startPid;
  assert.ok(pid, "the app's process found");
  await killWebProcesses(app);
  await waitFor(() => app.exec("return 1").then(() => false, () => true), { what: "the session lost with the page" });
  await app.stop();
  await waitFor(() => !fs.existsSync(`/proc/${pid}`) || fs.readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z "), {
    what: "the app ended",
  });
});
