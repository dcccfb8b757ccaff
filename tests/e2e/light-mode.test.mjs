// Light mode on large files: the text area holds a window of the rows, and
// everything the user does works on the whole document.
import assert from "node:assert/strict";
import fs from "node:fs";
import { test } from "node:test";
import { click, ctrl, editorSelection, editorText, KEY, openDocuments, press, status, strip, type, writeFile } from "./documents-support.mjs";
import { makeUserFolders, waitFor, writeDialogScript } from "./harness.mjs";

/// Numbered rows, so a row out of place shows: "row 000001 ....\n".
function numberedRows(count) {
  let text = "";
  for (let i = 1; i <= count; i++) text += `row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  return text;
}

/// Opens `file` in light mode through the open dialog and the large-file question.
async function openLight(folders, file) {
  const dialogs = writeDialogScript(folders, { open: [[file]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file question" });
  await click(app, "#large-file-light");
  await waitFor(async () => (await strip(app)).length === 1, { timeoutMs: 60000, intervalMs: 250, what: "the file open" });
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'"), {
    timeoutMs: 60000,
    what: "light mode shown",
  });
  return app;
}

const nativeLength = (app) =>
  app.exec("const area = document.getElementById('editor'); return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(area).length");

test("a large file in light mode: the text area holds a window; typing at the start and the end saves byte for byte", async () => {
  const folders = makeUserFolders();
  const rows = 80_000;
  const original = numberedRows(rows);
  const file = writeFile(folders, "big.log", original);
  const app = await openLight(folders, file);
  const length = await app.exec("return document.getElementById('editor').value.length");
  assert.equal(length, original.length, "the text area's value is the whole document");
  assert.ok((await nativeLength(app)) < original.length / 10, "the text area itself holds only a window");
  assert.match((await status(app)).count, /^80001 rows \//);

  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.home);
  // Keys where the caret is: sending keys to the element would first move the caret to its end.
  await press(app, ..."TOP ");
  await ctrl(app, KEY.end);
  await waitFor(async () => (await editorSelection(app))[0] === original.length + 4, { what: "the caret at the document's end" });
  await press(app, ..."END");
  await waitFor(async () => (await editorText(app)).endsWith("\nEND"), { what: "the typed end" });
  await ctrl(app, "s");
  const expected = "TOP " + original + "END";
  await waitFor(() => fs.readFileSync(file, "utf8") === expected, { timeoutMs: 20000, what: "the saved file" });
});
