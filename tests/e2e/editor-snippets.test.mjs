// Snippets in the real application: added, edited and deleted in the panel,
// inserted exactly at the selection, kept in local storage across a restart,
// and a save the storage refuses reported with the form left as typed.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { activeName, alertText, click, editorReady, element, expectText, openDocuments, writeFile } from "./documents-support.mjs";

const KEY_NAME = "editor.snippets";
const TRICKY_TITLE = "<img src=x onerror=alert(1)>";
const CONTENT = "first line\n\tindented with a tab\n    four spaces  \n\n";

/// Starts the app on a file; the session may bring back earlier tabs, the file's is the active one.
async function startWith(folders, name, text) {
  const app = await openDocuments({ folders, args: [writeFile(folders, name, text)], tabs: null });
  await waitFor(async () => (await activeName(app)) === name, { what: `the tab ${name}` });
  await editorReady(app);
  return app;
}

function panel(app) {
  return app.exec(`const shown = (id) => !document.getElementById(id).hidden;
    return {
      open: shown('snippets-panel'),
      list: shown('snippets-list-view'),
      form: shown('snippet-form-view'),
      deleteShown: shown('snippet-delete'),
      titles: [...document.querySelectorAll('#snippets-list .snippet-row-title')].map((span) => span.textContent),
      buttons: [...document.querySelectorAll('#snippets-list .snippet-row')].map((row) => [...row.querySelectorAll('.snippet-row-button')].map((b) => b.textContent)),
      empty: document.querySelector('#snippets-list .snippet-empty')?.textContent ?? null,
      elements: document.querySelectorAll('#snippets-list img').length,
      title: document.getElementById('snippet-title-input').value,
      content: document.getElementById('snippet-content-input').value,
      focus: document.activeElement?.id ?? '',
    };`);
}

const stored = (app) => app.exec(`return JSON.parse(localStorage.getItem('${KEY_NAME}'))`);

/// Opens the panel from its toolbar button (when it is closed) and waits for the list.
async function openPanel(app) {
  if (!(await panel(app)).open) await click(app, "#snippets-button");
  await waitFor(async () => {
    const seen = await panel(app);
    return seen.open && seen.list;
  }, { what: "the snippets list" });
}

/// Fills the form as the user types it (the content through the text box's own insertion, which keeps tabs and breaks).
async function fillForm(app, title, content) {
  const field = await element(app, "#snippet-title-input");
  await app.session.elementClear(field);
  await app.session.elementSendKeys(field, title);
  await app.exec(
    `const box = document.getElementById('snippet-content-input'); box.focus(); box.select(); document.execCommand('insertText', false, arguments[0]);`,
    content,
  );
}

/// Clicks a form button whose click may open an alert: the click runs after the script returns.
async function clickAlerting(app, id) {
  await app.exec(`setTimeout(() => document.getElementById('${id}').click(), 0)`);
}

const rowButton = (app, row, which) => click(app, `#snippets-list .snippet-row:nth-child(${row}) .snippet-row-button:nth-of-type(${which === "insert" ? 1 : 2})`);

async function selectInEditor(app, start, end) {
  await app.exec(`const area = document.getElementById('editor'); area.focus(); area.setSelectionRange(arguments[0], arguments[1]); area.dispatchEvent(new Event('select'));`, start, end);
  await sleep(100);
}

test("snippets are added, inserted exactly, kept across a restart and edited or deleted one entry at a time", async () => {
  const folders = makeUserFolders();
  let app = await startWith(folders, "notes.txt", "one TWO three");
  await openPanel(app);
  let seen = await panel(app);
  assert.deepEqual([seen.titles, seen.empty], [[], "No snippets"]);

  await click(app, "#snippet-register");
  seen = await panel(app);
  assert.deepEqual([seen.form, seen.list, seen.deleteShown, seen.focus, seen.title], [true, false, false, "snippet-title-input", ""]);
  await fillForm(app, "   ", CONTENT);
  await clickAlerting(app, "snippet-save");
  assert.equal(await alertText(app), "Enter a snippet title.");
  await app.session.acceptAlert();
  seen = await panel(app);
  assert.deepEqual([seen.form, seen.focus, seen.content], [true, "snippet-title-input", CONTENT], "the form stays as typed");
  assert.equal(await stored(app), null, "nothing was stored");

  await fillForm(app, `  ${TRICKY_TITLE}  `, CONTENT);
  await click(app, "#snippet-save");
  seen = await panel(app);
  assert.deepEqual([seen.list, seen.form, seen.titles, seen.elements], [true, false, [TRICKY_TITLE], 0], "the title is trimmed and shown as text");
  assert.deepEqual(seen.buttons, [["Insert", "Edit"]]);
  const [saved] = await stored(app);
  assert.deepEqual([saved.title, saved.content], [TRICKY_TITLE, CONTENT]);
  assert.match(saved.id, /^snippet-\d+-[0-9a-z]+$/);

  await selectInEditor(app, 4, 7);
  await openPanel(app);
  await rowButton(app, 1, "insert");
  await expectText(app, `one ${CONTENT} three`, "the content replaces the selection exactly");
  seen = await panel(app);
  assert.equal(seen.open, false, "the panel closes");
  assert.deepEqual(await app.exec("const e = document.getElementById('editor'); return [e.selectionStart, e.selectionEnd]"), [4 + CONTENT.length, 4 + CONTENT.length]);

  // An imported list may repeat an id and lack one.
  await app.exec(
    `const list = JSON.parse(localStorage.getItem('${KEY_NAME}'));
     list.push({ id: 'same', title: 'First', content: '1' }, { id: 'same', title: 'Second', content: '2' }, { title: ' No id ', content: '3' });
     localStorage.setItem('${KEY_NAME}', JSON.stringify(list));`,
  );
  await sleep(500);
  await app.stop();

  app = await startWith(folders, "again.txt", "");
  await openPanel(app);
  assert.deepEqual((await panel(app)).titles, [TRICKY_TITLE, "First", "Second", "No id"], "the list comes back in its order");
  await rowButton(app, 3, "edit");
  seen = await panel(app);
  assert.deepEqual([seen.form, seen.deleteShown, seen.title, seen.content], [true, true, "Second", "2"]);
  await fillForm(app, "Second, edited", "two\n");
  await click(app, "#snippet-save");
  let list = await stored(app);
  assert.deepEqual(list.slice(1, 3), [{ id: "same", title: "First", content: "1" }, { id: "same", title: "Second, edited", content: "two\n" }], "only the opened entry changed");
  assert.match(list[3].id, /^snippet-\d+-3$/, "the entry without an id got one by its place");
  await rowButton(app, 3, "edit");
  await click(app, "#snippet-delete");
  assert.deepEqual((await panel(app)).titles, [TRICKY_TITLE, "First", "No id"]);
  list = await stored(app);
  assert.deepEqual(list[1], { id: "same", title: "First", content: "1" }, "the entry sharing the id is kept");

  await rowButton(app, 1, "insert");
  await expectText(app, CONTENT, "inserted exactly after the restart");
});

test("a save or delete the storage refuses is reported, and the form and the list stay", async () => {
  const folders = makeUserFolders();
  const app = await startWith(folders, "notes.txt", "");
  await openPanel(app);
  await click(app, "#snippet-register");
  await fillForm(app, "Kept", "kept");
  await click(app, "#snippet-save");
  const before = await app.exec(`return localStorage.getItem('${KEY_NAME}')`);
  await app.exec(
    `const original = Storage.prototype.setItem;
     Storage.prototype.setItem = function (key, value) {
       if (key === '${KEY_NAME}') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
       return original.call(this, key, value);
     };`,
  );

  await click(app, "#snippet-register");
  await fillForm(app, "Refused", "not stored");
  await clickAlerting(app, "snippet-save");
  const message = await alertText(app);
  assert.match(message, /^Failed to save snippets\.\n\n.*QuotaExceededError.*$/s);
  await app.session.acceptAlert();
  let seen = await panel(app);
  assert.deepEqual([seen.form, seen.title, seen.content], [true, "Refused", "not stored"], "the form stays as typed");
  await click(app, "#snippet-cancel");
  assert.deepEqual((await panel(app)).titles, ["Kept"], "the list is unchanged");

  await rowButton(app, 1, "edit");
  await clickAlerting(app, "snippet-delete");
  assert.match(await alertText(app), /^Failed to save snippets\.\n\n/);
  await app.session.acceptAlert();
  seen = await panel(app);
  assert.deepEqual([seen.form, seen.title], [true, "Kept"]);
  await click(app, "#snippet-cancel");
  assert.deepEqual((await panel(app)).titles, ["Kept"], "the refused delete removed nothing");
  assert.equal(await app.exec(`return localStorage.getItem('${KEY_NAME}')`), before);
});
