// Find and replace in the real application: the panel's two modes, stepping
// from match to match, the marks in the text and the minimap, replacing one
// match and all of them, and a search in a light-mode tab.
import test from "node:test";
import assert from "node:assert/strict";
import { isDeepStrictEqual } from "node:util";
import { makeUserFolders, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import { alertText, changeOnDisk, click, clickTab, ctrl, editorReady, expectText, KEY, openDocuments, press, refocus, writeFile } from "./documents-support.mjs";

/// What the user sees of the panel and the search: the panel's texts, the
/// focus, the text area's selection, the drawn marks and the minimap's rows.
function findView(app) {
  return app.exec(`
    const panel = document.getElementById('replace-panel');
    const area = document.getElementById('editor');
    const layer = document.querySelector('.highlight-layer-view[data-active="true"]');
    const minimap = document.querySelector('#minimap [data-active="true"]');
    const rows = minimap ? [...minimap.querySelectorAll('.minimap-line')] : [];
    const rowsWith = (name) => rows.flatMap((row, i) => (row.classList.contains(name) ? [i + 1] : []));
    return {
      shown: !panel.hidden,
      mode: panel.dataset.mode,
      title: document.getElementById('replace-title').textContent,
      step: document.getElementById('replace-next').textContent,
      replaceShown: getComputedStyle(document.getElementById('replace-with')).display !== 'none' && getComputedStyle(document.getElementById('replace-all')).display !== 'none',
      focus: document.activeElement?.id ?? null,
      selection: [area.selectionStart, area.selectionEnd],
      active: area.dataset.searchHighlightActive ?? null,
      caretLineShown: !document.getElementById('input-line-editor').hidden,
      marks: layer ? [...layer.querySelectorAll('.replace-occurrence')].map((m) => (m.classList.contains('is-active') ? '[' + m.textContent + ']' : m.textContent)) : null,
      minimap: { rows: rowsWith('is-search-result'), current: rowsWith('is-active-search-result') },
    };`);
}

/// Waits until every field of `expected` is what the view shows; fails with the view.
async function expectView(app, expected, what) {
  let seen = null;
  const pick = (view) => Object.fromEntries(Object.keys(expected).map((key) => [key, view[key]]));
  try {
    await waitFor(async () => {
      seen = pick(await findView(app));
      return isDeepStrictEqual(seen, expected);
    }, { timeoutMs: 5000, what });
  } catch (error) {
    throw new Error(`${error.message}\n  seen:   ${JSON.stringify(seen)}\n  wanted: ${JSON.stringify(expected)}`);
  }
}

/// Types into the focused element, key by key.
const typeHere = (app, text) => press(app, ...text);

async function openFile(name, text) {
  const folders = makeUserFolders();
  const file = writeFile(folders, name, text);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  return { app, file, folders };
}

async function focusEditorAt(app, offset) {
  await app.exec(`const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(${offset}, ${offset}); return true`);
  await sleep(100);
}

test("find: non-overlapping matches marked in the text and the minimap, stepping with wrap, the panel staying open", async () => {
  const { app } = await openFile("find.txt", "aaaa\nplain\nbaab\n");
  await focusEditorAt(app, 0);
  await ctrl(app, "f");
  await expectView(app, { shown: true, mode: "find", title: "Find", step: "Search", replaceShown: false, focus: "replace-find" }, "the panel in find mode");

  await typeHere(app, "aa");
  await press(app, KEY.enter);
  await expectView(
    app,
    { step: "Search", focus: "replace-find", selection: [2, 2], active: "true", caretLineShown: false, marks: ["[aa]", "aa", "aa"], minimap: { rows: [1, 3], current: [1] } },
    "aa in aaaa is two matches, the first current, the caret at its end",
  );
  await press(app, KEY.enter);
  await expectView(app, { selection: [4, 4], marks: ["aa", "[aa]", "aa"], minimap: { rows: [1, 3], current: [1] } }, "the next match");
  await press(app, KEY.enter);
  await expectView(app, { selection: [14, 14], marks: ["aa", "aa", "[aa]"], minimap: { rows: [1, 3], current: [3] } }, "the match on row 3");
  await press(app, KEY.enter);
  await expectView(app, { selection: [2, 2], marks: ["[aa]", "aa", "aa"] }, "past the last match the search wraps");

  // Escape and a click elsewhere leave the panel as it is.
  await press(app, KEY.escape);
  await click(app, "#file-path");
  await expectView(app, { shown: true, marks: ["[aa]", "aa", "aa"] }, "the panel open after Escape and an outside click");

  // Editing the query drops the marks and the current match.
  await app.exec("document.getElementById('replace-find').focus(); return true");
  await press(app, KEY.end);
  await typeHere(app, "a");
  await expectView(app, { step: "Search", active: null, marks: [], minimap: { rows: [], current: [] } }, "an edited query shows no marks");

  // An empty query is refused with the alert, the field keeps the focus.
  await app.exec("const f = document.getElementById('replace-find'); f.value = ''; f.dispatchEvent(new Event('input')); f.focus(); return true");
  // The key's request returns only once the alert it raised is answered.
  const pressing = press(app, KEY.enter).catch((error) => error);
  assert.equal(await alertText(app), "Enter text to find.");
  await app.session.acceptAlert();
  await pressing;
  await expectView(app, { shown: true, focus: "replace-find", marks: [] }, "the field focused after the alert");

  // A selection within one row is taken as the query; closing clears the search.
  await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(5, 10); return true");
  await sleep(150);
  await ctrl(app, "f");
  assert.equal(await app.exec("return document.getElementById('replace-find').value"), "plain");
  await press(app, KEY.enter);
  await expectView(app, { marks: ["[plain]"] }, "the selected text found");
  await click(app, "#replace-close");
  await expectView(app, { shown: false, active: null, marks: [], minimap: { rows: [], current: [] } }, "closed: no marks");
  assert.match((await findView(app)).focus, /^(editor|input-line-editor)$/, "the text takes the focus");
});

test("replace: the current match, the next one from after the insert, a stale match searched again, and replace all", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "swap.txt", "x x\n");
  const other = writeFile(folders, "other.txt", "aaaa");
  const app = await openDocuments({ folders, args: [file, other] });
  await clickTab(app, "swap.txt");
  await editorReady(app);
  await focusEditorAt(app, 0);
  await ctrl(app, "h");
  await expectView(app, { shown: true, mode: "replace", title: "Replace", step: "Search", replaceShown: true, focus: "replace-find" }, "the panel in replace mode");
  await typeHere(app, "x");
  await app.exec("document.getElementById('replace-with').value = 'xx'; return true");
  await click(app, "#replace-next");
  await expectView(app, { step: "Replace", focus: "editor", selection: [0, 1], active: "true", caretLineShown: false, marks: ["[x]", "x"] }, "the match selected in the text area");

  // A navigation key brings the native selection back; the search stays.
  await press(app, KEY.right);
  await expectView(app, { active: null, marks: ["[x]", "x"] }, "the native selection after a navigation key");

  await click(app, "#replace-next");
  await expectText(app, "xx x\n");
  await expectView(app, { step: "Replace", selection: [3, 4], marks: ["x", "x", "[x]"] }, "the next match is searched from after the inserted text");

  // The file changes on disk and is reloaded: the search state was kept, but
  // its match is no longer there, so Replace searches again instead of writing.
  await ctrl(app, "s");
  await sleep(300);
  changeOnDisk(file, "yx x\n");
  await refocus(app);
  await waitFor(() => app.exec("return !document.getElementById('external-change-modal').hidden"), { what: "the change question" });
  await click(app, "#external-change-reload");
  await expectText(app, "yx x\n");
  await sleep(400);
  assert.deepEqual((await findView(app)).marks, [], "matches of the old text are not drawn on the new one");
  await click(app, "#replace-next");
  await expectView(app, { selection: [1, 2], marks: ["[x]", "x"], step: "Replace" }, "a stale replace searched again");
  await expectText(app, "yx x\n", "nothing was overwritten");

  // The search belongs to its tab: on another tab Replace searches there first.
  await clickTab(app, "other.txt");
  await editorReady(app);
  await expectView(app, { marks: [] }, "no marks of another tab's search");
  await app.exec("const f = document.getElementById('replace-find'); f.value = 'aa'; f.dispatchEvent(new Event('input')); document.getElementById('replace-with').value = 'b'; return true");
  await click(app, "#replace-all");
  await expectText(app, "bb");
  await expectView(app, { shown: true, selection: [0, 0], marks: [], step: "Search" }, "replace all: caret at 0, search cleared, panel open");
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, "z");
  await expectText(app, "aaaa", "one undo");
  await ctrl(app, "y");
  await expectText(app, "bb", "one redo");

  // The replacement is written as typed: no pattern of its own.
  await app.exec("const f = document.getElementById('replace-find'); f.value = 'b'; f.dispatchEvent(new Event('input')); document.getElementById('replace-with').value = '$&-$$'; return true");
  await click(app, "#replace-all");
  await expectText(app, "$&-$$$&-$$");

  // Switching to find mode clears the search and empties the replace field.
  await app.exec("const f = document.getElementById('replace-find'); f.value = '-'; f.dispatchEvent(new Event('input')); return true");
  await click(app, "#replace-next");
  await expectView(app, { marks: ["[-]", "-"] }, "a search in replace mode");
  await ctrl(app, "f");
  await expectView(app, { mode: "find", title: "Find", step: "Search", replaceShown: false, marks: [] }, "find mode, the search cleared");
  assert.equal(await app.exec("return document.getElementById('replace-with').value"), "");
});

test("on a long file the marks follow the view and the minimap marks every matching row", async () => {
  const rows = Array.from({ length: 3000 }, (_, i) => `item ${i + 1}`);
  const { app } = await openFile("long.txt", rows.join("\n"));
  await focusEditorAt(app, 0);
  await ctrl(app, "f");
  await typeHere(app, "item");
  await press(app, KEY.enter);
  const marked = async () => {
    const view = await findView(app);
    return { count: view.marks.length, minimapRows: view.minimap.rows.length, current: view.minimap.current };
  };
  await waitFor(async () => (await marked()).count > 0, { what: "marks near the top" });
  const top = await marked();
  assert.ok(top.count < 3000, `only rows near the view are marked (${top.count})`);
  assert.deepEqual([top.minimapRows, top.current], [3000, [1]]);
  // Scrolled to the end, the rows there get their marks.
  await app.exec("const e = document.getElementById('editor'); e.scrollTop = e.scrollHeight; return true");
  const lastRowMarked = () =>
    app.exec(`const rows = document.querySelector('.highlight-layer-view[data-active="true"]').querySelectorAll('.syntax-line');
      return rows[rows.length - 1].querySelector('.replace-occurrence')?.textContent ?? null`);
  await waitFor(async () => (await lastRowMarked()) === "item", { what: "the last row marked after scrolling" });
  await click(app, "#replace-close");
  await waitFor(async () => (await lastRowMarked()) === null, { what: "the last row's mark gone on closing" });
});

test("a search in a light-mode tab shows its match as the selection", async () => {
  const folders = makeUserFolders();
  let text = "";
  for (let i = 1; text.length <= 3_300_000; i++) text += `row ${String(i).padStart(7, "0")} ${"abcdefghij".repeat(4)}\n`;
  text += "needle at the end\n";
  const file = writeFile(folders, "big.log", text);
  const dialogs = writeDialogScript(folders, { open: [[file]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file question" });
  await click(app, "#large-file-light");
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'"), {
    timeoutMs: 60000,
    what: "light mode shown",
  });
  await focusEditorAt(app, 0);
  await ctrl(app, "f");
  await typeHere(app, "needle");
  await press(app, KEY.enter);
  const at = text.indexOf("needle");
  await expectView(app, { focus: "replace-find", selection: [at, at + 6], active: null }, "the match selected, the selection not made transparent");
  // The text area holds a window of the rows: the match is selected inside it.
  const nativeSelection = () =>
    app.exec(`
      const area = document.getElementById('editor');
      const own = (name) => Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, name).get.call(area);
      return own('value').slice(own('selectionStart'), own('selectionEnd'));`);
  let shown = null;
  await waitFor(async () => (shown = await nativeSelection()) === "needle", { timeoutMs: 5000, what: "the text area itself selecting the match" }).catch(() => {});
  assert.equal(shown, "needle", "the text area itself selects the match");
  // The next press from the match's end wraps to it again: it is the only one.
  await press(app, KEY.enter);
  await expectView(app, { selection: [at, at + 6] }, "the only match again");
});
