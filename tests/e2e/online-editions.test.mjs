// The edition notice and the settings shared with the store edition in the
// real application: the emulated store package, the dismissal key, the
// take-over of the store edition's settings at start and the writes of
// this edition's channel.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { click, clickPoint, KEY, press } from "./documents-support.mjs";
import { makeUserFolders, sleep, startApp, waitFor, xdotool } from "./harness.mjs";
import { recordingOpener } from "./https-support.mjs";

const FAMILY = "Pavix.Store_8wekyb3d8bbwe";
const KEY_NAME = `editor.distributionPromptDismissed.web.store-${FAMILY}`;

function noticeState(app) {
  return app.exec(`const $ = (id) => document.getElementById(id);
    return { started: document.documentElement.dataset.pageStarted === "true", shown: !$("distribution-migration-modal").hidden,
      title: $("distribution-migration-title").textContent, status: $("distribution-migration-status").textContent,
      focus: document.activeElement ? document.activeElement.id : null, laterDisabled: $("distribution-migration-later").disabled,
      dismissed: localStorage.getItem(arguments[0]), navigation: performance.getEntriesByType("navigation")[0].type };`, KEY_NAME);
}

const waitNotice = (app) => waitFor(async () => {
  const state = await noticeState(app);
  return state.shown ? state : null;
}, { what: "the edition notice" });

/// The page started and the edition report had time to come back.
async function settled(app) {
  await waitFor(async () => (await noticeState(app)).started, { what: "the page started" });
  await sleep(1200);
  return noticeState(app);
}

function storeFolders(record) {
  const folders = makeUserFolders();
  const emulation = path.join(folders.root, "emulation");
  fs.mkdirSync(emulation);
  fs.writeFileSync(path.join(emulation, "packages.json"), JSON.stringify({ [FAMILY]: { count: 1, result: 0 } }));
  const pavix = path.join(folders.home, ".pavix");
  fs.mkdirSync(pavix, { mode: 0o700 });
  fs.writeFileSync(path.join(pavix, "store-edition.json"), JSON.stringify({ packageFamilyName: FAMILY, version: "1.3.1", updatedAtMs: 5 }));
  if (record) fs.writeFileSync(path.join(pavix, "shared-settings-store-v1.json"), JSON.stringify(record));
  return { folders, env: { PAVIX_EMULATION_FOLDER: emulation } };
}

test("the store edition's notice: Escape does nothing, a click beside it brings it back, the primary button and Later deal with it", async () => {
  // A store record stamped 0 is not taken over.
  const { folders, env } = storeFolders({ sourceChannel: "store", updatedAtMs: 0, settings: { "editor.language": "fr" } });
  const first = await startApp({ folders, env: { ...env, PAVIX_OPENER: "no-such-opener-program" } });
  const shown = await waitNotice(first);
  assert.deepEqual([shown.title, shown.focus, shown.navigation], ["Microsoft Store edition detected", "distribution-migration-later", "navigate"]);
  assert.notEqual(await first.exec("return localStorage.getItem('editor.language')"), "fr", "a record stamped 0 imports nothing");
  assert.equal(await first.exec("return document.getElementById('contact-menu-item').textContent"), "Report / Contact");
  assert.equal(await first.exec("return localStorage.getItem('editor.sharedSettingsImportedAt.store')"), null);
  await press(first, KEY.escape);
  await sleep(300);
  assert.equal((await noticeState(first)).shown, true, "Escape does not close the notice");
  await clickPoint(first, { x: 6, y: 6 });
  const beside = await noticeState(first);
  assert.deepEqual([beside.shown, beside.dismissed], [false, null]);
  await first.stop();

  const second = await startApp({ folders, env: { ...env, PAVIX_OPENER: "no-such-opener-program" } });
  await waitNotice(second);
  await click(second, "#distribution-migration-primary");
  const failed = await waitFor(async () => {
    const state = await noticeState(second);
    return state.status === "The edition migration could not be started." ? state : null;
  }, { what: "the failure text" });
  assert.deepEqual([failed.shown, failed.laterDisabled, failed.dismissed], [true, false, "true"]);
  await click(second, "#distribution-migration-later");
  assert.equal((await noticeState(second)).shown, false);
  await sleep(300);
  await second.stop();

  const opener = recordingOpener(folders.root);
  const third = await startApp({ folders, env: { ...env, PAVIX_OPENER: opener.script } });
  assert.equal((await settled(third)).shown, false, "dealt with: no notice");
  // Another package of the store edition is asked about again.
  await third.exec("localStorage.removeItem(arguments[0]); location.reload()", KEY_NAME);
  await sleep(500);
  await third.waitForBridge();
  await waitNotice(third);
  await click(third, "#distribution-migration-primary");
  await waitFor(async () => !(await noticeState(third)).shown, { what: "the notice closed" });
  await waitFor(() => opener.opened().length > 0, { what: "the opener's record" });
  assert.deepEqual(opener.opened(), ["ms-settings:appsfeatures"]);
  assert.equal((await noticeState(third)).dismissed, "true");
});

test("a newer store record is taken over once with a reload; the web channel is written at start, after a change and when minimised", async () => {
  const record = { sourceChannel: "store", updatedAtMs: 5, settings: { "editor.language": "fr" } };
  const { folders } = storeFolders(record);
  const webFile = path.join(folders.home, ".pavix", "shared-settings-web-v1.json");
  const readWeb = () => (fs.existsSync(webFile) ? JSON.parse(fs.readFileSync(webFile, "utf8")) : null);
  const first = await startApp({ folders });
  const started = await waitFor(async () => {
    const state = await noticeState(first).catch(() => null);
    return state && state.started ? state : null;
  }, { what: "the page started after the reload" });
  assert.equal(started.navigation, "reload");
  assert.equal(await first.exec("return localStorage.getItem('editor.sharedSettingsImportedAt.store')"), "5");
  assert.equal(await first.exec("return document.getElementById('contact-menu-item').textContent"), "Signaler / Contact");
  const atStart = await waitFor(() => readWeb(), { what: "the web channel written at start" });
  assert.equal(atStart.sourceChannel, "web");
  assert.equal(atStart.settings["editor.language"], "fr");

  await click(first, "#font-increase");
  const changedAt = Date.now();
  const viewSettings = await first.exec("return localStorage.getItem('editor.viewSettings')");
  await waitFor(() => readWeb()?.settings["editor.viewSettings"] === viewSettings, { timeoutMs: 4000, what: "the font size in the web channel" });
  assert.ok(Date.now() - changedAt <= 2600, `written ${Date.now() - changedAt} ms after the change`);

  // Minimised, the page turns hidden and writes although nothing changed.
  const before = readWeb().updatedAtMs;
  const [id] = await first.windowIds();
  await xdotool("windowminimize", "--sync", id);
  await waitFor(async () => (await first.exec("return document.visibilityState")) === "hidden", { what: "the page hidden" });
  await waitFor(() => readWeb().updatedAtMs > before, { timeoutMs: 1500, what: "a write when hidden" });
  await xdotool("windowactivate", "--sync", id);

  // A change in a torn-off window reaches the file through the main window.
  assert.deepEqual(await first.invoke("webview|create_webview_window", { label: "detached-1", url: "index.html?detachedTab=none" }), { ok: true, value: null });
  await first.switchToLabel("detached-1");
  await waitFor(async () => (await noticeState(first)).started, { what: "the torn-off window started" });
  await click(first, "#font-increase");
  const torn = await first.exec("return localStorage.getItem('editor.viewSettings')");
  assert.notEqual(torn, viewSettings);
  await waitFor(() => readWeb()?.settings["editor.viewSettings"] === torn, { timeoutMs: 4000, what: "the torn-off change in the web channel" });
  await sleep(300);
  await first.stop();

  const second = await startApp({ folders });
  const again = await settled(second);
  assert.equal(again.navigation, "navigate", "the same record is not taken over twice");
  assert.equal(await second.exec("return localStorage.getItem('editor.language')"), "fr");
});

test("a store value over the storage quota is left out; the rest is taken and the page reloads", async () => {
  const record = { sourceChannel: "store", updatedAtMs: 9, settings: { "editor.snippets": "x".repeat(6 * 1024 * 1024), "editor.language": "de" } };
  const { folders } = storeFolders(record);
  const app = await startApp({ folders });
  const started = await waitFor(async () => {
    const state = await noticeState(app).catch(() => null);
    return state && state.started ? state : null;
  }, { timeoutMs: 20000, what: "the page started" });
  assert.equal(started.navigation, "reload");
  const stored = await app.exec(`return [localStorage.getItem("editor.language"), localStorage.getItem("editor.snippets"),
    localStorage.getItem("editor.sharedSettingsImportedAt.store")]`);
  assert.deepEqual(stored, ["de", null, "9"]);
});
