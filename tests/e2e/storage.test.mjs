// One local storage for all windows, kept across restarts.
import assert from "node:assert/strict";
import { test } from "node:test";
import { makeUserFolders, sleep, startApp } from "./harness.mjs";

test("local storage written in main is read in a second window and after a restart", async () => {
  const folders = makeUserFolders();
  const first = await startApp({ folders });
  await first.exec("localStorage.setItem('editor.e2eCheck', JSON.stringify({ written: 'in main' }))");
  assert.deepEqual(await first.invoke("webview|create_webview_window", { label: "detached-1", url: "index.html?detachedTab=a" }), { ok: true, value: null });
  await first.switchToLabel("detached-1");
  assert.equal(await first.exec("return localStorage.getItem('editor.e2eCheck')"), '{"written":"in main"}');
  assert.equal(await first.exec("return location.origin"), "pavix://localhost");
  // Storage is written behind the page's back; give it a moment before the app closes.
  await sleep(500);
  await first.stop();

  const second = await startApp({ folders });
  assert.equal(await second.exec("return localStorage.getItem('editor.e2eCheck')"), '{"written":"in main"}');
});
