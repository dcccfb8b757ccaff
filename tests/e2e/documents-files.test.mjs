// Opening and saving in the real application: by path and by dialog,
// refusals, encodings and line endings byte for byte, failed saves, Save As
// and large files in light mode.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import {
  activeName,
  alertText,
  click,
  clickTab,
  ctrl,
  editorReady,
  editorSelection,
  expectText,
  KEY,
  press,
  noAlert,
  openDocuments,
  status,
  strip,
  type,
  waitForNames,
  writeFile,
} from "./documents-support.mjs";

const REFUSED = "This file appears to be binary or is not supported as text.";

function dialogLog(file) {
  return fs.existsSync(file) ? fs.readFileSync(file, "utf8").trim().split("\n").filter(Boolean).map((line) => JSON.parse(line)) : [];
}

test("binary and non-UTF-8 files are refused with one alert; text files open by path and by dialog", async () => {
  const folders = makeUserFolders();
  const binary = writeFile(folders, "image.bin", Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x00, 0x01, 0x02]));
  const latin1 = writeFile(folders, "latin1.txt", Buffer.from([0x63, 0x61, 0x66, 0xe9, 0x0a]));
  const text = writeFile(folders, "notes.md", "# Notes\n");
  const dialogs = writeDialogScript(folders, { open: [[binary], [latin1], [text]] });
  const log = path.join(folders.root, "dialogs.log");
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs, PAVIX_DIALOG_LOG: log } });
  await click(app, "#open-file");
  assert.equal(await alertText(app), `${REFUSED}\n\nimage.bin`);
  await app.session.acceptAlert();
  assert.deepEqual(await strip(app), [], "no tab for a refused file");

  await click(app, "#open-file");
  assert.equal(await alertText(app), `${REFUSED}\n\nlatin1.txt`);
  await app.session.acceptAlert();
  assert.deepEqual(await strip(app), []);

  await click(app, "#open-file");
  await waitForNames(app, ["notes.md"]);
  const request = dialogLog(log).at(-1).request;
  assert.equal(request.multiple, true);
  assert.deepEqual(request.filters.map((filter) => filter.name), ["Supported files"]);
  assert.ok(request.filters[0].extensions.includes("md"));
});

test("a file with a byte order mark and CR LF is saved back byte for byte after an edit and its undo", async () => {
  const folders = makeUserFolders();
  const original = Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("first\r\nzweite Zeile ü\r\n\r\nlast\r\n", "utf8")]);
  const file = writeFile(folders, "bom-crlf.txt", original);
  const past = new Date(Date.now() - 3600 * 1000);
  fs.utimesSync(file, past, past);
  const app = await openDocuments({ folders, args: [file] });
  const shown = await status(app);
  assert.deepEqual([shown.encoding, shown.lineEnding, shown.count], ["UTF-8 BOM", "CRLF", "5 rows / 27 chars"]);
  await expectText(app, "first\nzweite Zeile ü\n\nlast\n", "the editor text");
  await type(app, "x");
  await waitFor(async () => (await strip(app))[0].dirty, { what: "dirty after the edit" });
  await ctrl(app, "z");
  await waitFor(async () => !(await strip(app))[0].dirty, { what: "clean after the undo" });
  const selection = await editorSelection(app);
  await ctrl(app, "s");
  await waitFor(() => fs.statSync(file).mtimeMs > past.getTime() + 1000, { what: "the file written" });
  assert.ok(fs.readFileSync(file).equals(original), "the same bytes");
  assert.deepEqual(await editorSelection(app), selection, "the view is kept across the save");
  assert.ok(await noAlert(app));
});

test("the encoding and line ending are changed in the status bar and written on save", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "plain.txt", "a\nb\n");
  const app = await openDocuments({ folders, args: [file] });
  const choose = async (select, value) => {
    if (await app.exec("return document.getElementById('format-panel').hidden")) await click(app, "#format-status-button");
    await waitFor(() => app.exec("return !document.getElementById('format-panel').hidden"), { what: "the format panel" });
    await click(app, `#${select} option[value="${value}"]`);
  };
  await choose("line-ending-select", "crlf");
  await waitFor(async () => (await status(app)).lineEnding === "CRLF", { what: "CRLF shown" });
  assert.equal((await strip(app))[0].dirty, true, "a new line ending alone makes the tab dirty");
  await choose("line-ending-select", "lf");
  await waitFor(async () => !(await strip(app))[0].dirty, { what: "clean again with the saved line ending" });

  await choose("line-ending-select", "crlf");
  await choose("encoding-select", "utf-8-bom");
  await waitFor(async () => (await status(app)).encoding === "UTF-8 BOM", { what: "UTF-8 BOM shown" });
  await click(app, "#save-file");
  await waitFor(() => fs.readFileSync(file).equals(Buffer.from("\uFEFFa\r\nb\r\n", "utf8")), { what: "CR LF and the mark written" });
  await waitFor(async () => !(await strip(app))[0].dirty, { what: "clean after saving" });

  await choose("encoding-select", "utf-8");
  await click(app, "#save-file");
  await waitFor(() => fs.readFileSync(file).equals(Buffer.from("a\r\nb\r\n", "utf8")), { what: "the mark dropped" });
});

test("a failed save is reported and leaves the document as it was", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "sub/draft.txt", "draft\n");
  const app = await openDocuments({ folders, args: [file] });
  await type(app, "more");
  fs.rmSync(path.dirname(file), { recursive: true });
  await click(app, "#save-file");
  assert.equal(await alertText(app), `Failed to save file.\n\n${file}\n\nParent folder does not exist.`);
  await app.session.acceptAlert();
  const [tab] = await strip(app);
  assert.deepEqual([tab.name, tab.dirty, tab.tooltip], ["draft.txt", true, file], "the record keeps its path and stays unsaved");
  await expectText(app, "draft\nmore", "the editor text");

  fs.mkdirSync(path.dirname(file));
  await click(app, "#save-file");
  await waitFor(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === "draft\nmore", { what: "the file written again" });
});

test("Save As names the document after the new file and leaves the old one alone", async () => {
  const folders = makeUserFolders();
  const first = path.join(folders.work, "first.txt");
  const second = path.join(folders.work, "second.md");
  const dialogs = writeDialogScript(folders, { save: [null, first, second] });
  const log = path.join(folders.root, "dialogs.log");
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs, PAVIX_DIALOG_LOG: log } });
  await click(app, "#new-file");
  await waitForNames(app, ["Untitled"]);
  await type(app, "fresh text");
  await ctrl(app, "s");
  await waitFor(() => dialogLog(log).length === 1, { what: "the save dialog" });
  assert.deepEqual(await strip(app).then((tabs) => tabs.map((tab) => [tab.name, tab.dirty])), [["Untitled", true]], "a cancelled dialog saves nothing");
  const [request] = dialogLog(log).map((line) => line.request);
  assert.equal(request.defaultPath, "untitled.txt");
  assert.deepEqual(request.filters, [{ name: "Text", extensions: ["txt", "md", "log"] }]);

  await ctrl(app, "s");
  await waitForNames(app, ["first.txt"]);
  assert.equal(fs.readFileSync(first, "utf8"), "fresh text");
  assert.equal((await status(app)).path, first);

  await editorReady(app);
  await sleep(400);
  await type(app, " and more");
  await click(app, "#save-file-as");
  await waitForNames(app, ["second.md"]);
  assert.equal(dialogLog(log).at(-1).request.defaultPath, first, "Save As proposes the current path");
  assert.equal(fs.readFileSync(second, "utf8"), "fresh text and more");
  assert.equal(fs.readFileSync(first, "utf8"), "fresh text", "the old file is left as it was");
  assert.equal((await strip(app))[0].dirty, false);
});

const threshold = 3 * 1024 * 1024;
const logLine = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
const logOfSize = (size) => logLine.repeat(Math.ceil(size / logLine.length)).slice(0, size - 1) + "\n";

test("a file of 3 MiB or more asks how to open it; light mode holds for its own tab", async () => {
  const folders = makeUserFolders();
  const large = writeFile(folders, "large.log", logOfSize(threshold));
  const small = writeFile(folders, "small.txt", "small\n");
  const dialogs = writeDialogScript(folders, { open: [[large], [large], [large]] });
  const app = await openDocuments({ folders, args: [small], env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  const promptOpen = () => app.exec("return !document.getElementById('large-file-modal').hidden");
  const lightMode = () => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode");
  const names = async () => (await strip(app)).map((tab) => tab.name);
  await click(app, "#open-file");
  await waitFor(promptOpen, { what: "the large-file prompt" });
  assert.equal(await app.exec("return document.getElementById('large-file-details').textContent"), "large.log / 3.00 MB");
  await waitFor(() => app.exec("return document.activeElement && document.activeElement.id === 'large-file-light'"), { what: "Open quickly focused" });
  await click(app, "#large-file-cancel");
  await waitFor(async () => !(await promptOpen()), { what: "the prompt closed" });
  assert.deepEqual(await names(), ["small.txt"], "cancel opens nothing");
  assert.ok(await noAlert(app, 200));

  await click(app, "#open-file");
  await waitFor(promptOpen, { what: "the prompt again" });
  await press(app, KEY.escape);
  await waitFor(async () => !(await promptOpen()), { what: "Escape cancels" });
  assert.deepEqual(await names(), ["small.txt"]);

  await click(app, "#open-file");
  await waitFor(promptOpen, { what: "the prompt a third time" });
  await click(app, "#large-file-light");
  await waitFor(async () => (await names()).join() === "small.txt,large.log", { timeoutMs: 60000, intervalMs: 250, what: "large.log open" });
  await waitFor(async () => (await lightMode()) === "true", { what: "light mode on" });
  assert.match((await status(app)).count, / chars \/ Light mode$/);

  await clickTab(app, "small.txt");
  await waitFor(async () => (await lightMode()) === "false", { what: "light mode off for the other tab" });
  assert.doesNotMatch((await status(app)).count, /Light mode/);
  await clickTab(app, "large.log");
  await waitFor(async () => (await lightMode()) === "true", { what: "light mode back with its tab" });
  assert.equal(await activeName(app), "large.log");
});

// Just below the threshold the file opens in full, with no question.
test("a file one byte below 3 MiB opens without asking", async () => {
  const folders = makeUserFolders();
  const below = writeFile(folders, "below.log", logOfSize(threshold - 1));
  const app = await openDocuments({ folders, args: [below], tabs: null });
  await waitFor(async () => (await strip(app)).length === 1, { timeoutMs: 90000, intervalMs: 250, what: "below.log open" });
  assert.equal(await app.exec("return document.getElementById('large-file-modal').hidden"), true, "no question");
  assert.equal(await app.exec("return document.querySelector('.editor-area').dataset.lightweightMode"), "false");
});

// Typing right after Ctrl+S: putting the saved view back must never move the
// caret under the user's fingers.
test("text typed right after a save stays where it was typed", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "flow.txt", "");
  const app = await openDocuments({ folders, args: [file] });
  await type(app, "one two");
  await ctrl(app, "s");
  await type(app, " three four five");
  await waitFor(() => fs.readFileSync(file, "utf8") === "one two", { what: "the save" });
  await sleep(500);
  await expectText(app, "one two three four five", "the editor text");
});
