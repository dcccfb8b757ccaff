// The update notice in the real application against a loopback update
// service: the check at first start, the dot and the menu entry, "Later",
// a higher version later, the download page through the opener, a torn-off
// window that only shows the remembered answer.
import assert from "node:assert/strict";
import { test } from "node:test";
import { click, KEY, press } from "./documents-support.mjs";
import { makeUserFolders, sleep, startApp, waitFor } from "./harness.mjs";
import { recordingOpener, serviceServer } from "./https-support.mjs";

const answer = (latestVersion) => ({ "/api/update.php": { body: JSON.stringify({ ok: true, latestVersion, publishedAt: "2026-02-03" }) } });

function updateState(app) {
  return app.exec(`const $ = (id) => document.getElementById(id);
    return { dot: !$("app-update-dot").hidden, entry: !$("app-update-notice").hidden, modal: !$("app-update-modal").hidden,
      message: $("app-update-message").textContent, date: $("app-update-date").textContent, status: $("app-update-status").textContent,
      focus: document.activeElement ? document.activeElement.id : null, openDisabled: $("app-update-open").disabled,
      started: document.documentElement.dataset.pageStarted === "true",
      cached: localStorage.getItem("editor.appUpdateCachedInfo") };`);
}

async function openUpdateDialog(app) {
  await click(app, "#app-settings-button");
  await click(app, "#app-update-notice");
  return waitFor(async () => {
    const state = await updateState(app);
    return state.modal ? state : null;
  }, { what: "the update dialog" });
}

test("a newer version shows dot and entry; Later hides the dot; a failing opener is reported; a higher version brings the dot back", async () => {
  const folders = makeUserFolders();
  const server = await serviceServer(folders.root, answer("1.4.0"));
  const env = { PAVIX_UPDATE_HOST: server.host, PAVIX_HTTP_CA_FILE: server.caFile, PAVIX_OPENER: "no-such-opener-program" };
  const first = await startApp({ folders, env });
  const shown = await waitFor(async () => {
    const state = await updateState(first);
    return state.dot ? state : null;
  }, { what: "the update dot" });
  assert.equal(shown.entry, true);
  assert.deepEqual(server.requests(), ["/api/update.php"], "the first start checks at once");

  const dialog = await openUpdateDialog(first);
  assert.equal(dialog.message, "Pavix 1.4.0 has been released. You can download it from the official website.");
  assert.equal(dialog.date, "Published: 2026-02-03");
  assert.equal(dialog.focus, "app-update-later");
  await click(first, "#app-update-open");
  const failed = await waitFor(async () => {
    const state = await updateState(first);
    return state.status ? state : null;
  }, { what: "the open failure" });
  assert.equal(failed.status, "Could not open the download page.");
  assert.equal(failed.modal, true);
  assert.equal(failed.openDisabled, false);
  await press(first, KEY.escape);
  const escaped = await waitFor(async () => {
    const state = await updateState(first);
    return state.modal ? null : state;
  }, { what: "Escape closing the dialog" });
  assert.equal(escaped.dot, true, "Escape dismisses nothing");
  assert.equal(escaped.status, "");

  await openUpdateDialog(first);
  await click(first, "#app-update-later");
  const later = await updateState(first);
  assert.deepEqual([later.modal, later.dot, later.entry], [false, false, true]);
  assert.equal(await first.exec("return localStorage.getItem('editor.appUpdateDismissedVersion')"), "1.4.0");
  // The next answer comes a day later.
  await first.exec("localStorage.setItem('editor.appUpdateLastCheckedAt', String(Date.now() - 86400000 - 1000))");
  await sleep(300);
  await first.stop();

  server.routes(answer("1.4.1"));
  const opener = recordingOpener(folders.root);
  const second = await startApp({ folders, env: { ...env, PAVIX_OPENER: opener.script } });
  await waitFor(async () => (await updateState(second)).dot, { what: "the dot for 1.4.1" });
  const reopened = await openUpdateDialog(second);
  assert.equal(reopened.message, "Pavix 1.4.1 has been released. You can download it from the official website.");
  await click(second, "#app-update-open");
  await waitFor(async () => !(await updateState(second)).modal, { what: "the dialog closed after opening the page" });
  // The opener runs detached, so its record can come after the dialog closes.
  await waitFor(() => opener.opened().length > 0, { what: "the opener's record" });
  assert.deepEqual(opener.opened(), [`https://${server.host}/en/#download`]);
  assert.equal((await updateState(second)).dot, true, "the dot stays until Later");

  // A torn-off window shows the remembered answer and never asks.
  const asked = server.requests().length;
  assert.deepEqual(await second.invoke("webview|create_webview_window", { label: "detached-1", url: "index.html?detachedTab=none" }), { ok: true, value: null });
  await second.switchToLabel("detached-1");
  const torn = await waitFor(async () => {
    const state = await updateState(second);
    return state.started ? state : null;
  }, { what: "the torn-off window started" });
  await sleep(500);
  assert.equal(torn.dot, true);
  assert.equal(torn.entry, true);
  assert.equal(server.requests().length, asked);
});

test("an answer with a leading v is ignored and nothing is stored", async () => {
  const folders = makeUserFolders();
  const server = await serviceServer(folders.root, answer("v1.4.0"));
  const app = await startApp({ folders, env: { PAVIX_UPDATE_HOST: server.host, PAVIX_HTTP_CA_FILE: server.caFile } });
  await waitFor(() => server.requests().length === 1, { what: "the update request" });
  await sleep(500);
  const state = await updateState(app);
  assert.deepEqual([state.dot, state.entry, state.cached], [false, false, null]);
  assert.equal(await app.exec("return localStorage.getItem('editor.appUpdateLastCheckedAt')"), null);
});
