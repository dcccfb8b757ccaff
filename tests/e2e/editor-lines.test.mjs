// The line commands in the real application: comments toggled by file type,
// operators aligned, lines indented by Tab and Space, the indentation a line
// break carries, and the conversion panel; each edit is one undo step.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { click, clickTab, ctrl, editorReady, expectText, KEY, openDocuments, press, writeFile } from "./documents-support.mjs";

/// Focuses the text area with a selection, as a drag over the rows leaves it.
async function select(app, start, end) {
  await app.exec(
    `const area = document.getElementById('editor');
     area.focus();
     area.setSelectionRange(arguments[0], arguments[1]);
     area.dispatchEvent(new Event('select'));`,
    start,
    end,
  );
  await sleep(100);
}

/// The document and its selection as the editor holds them, once the text area
/// has caught up; "editor" for the focus in the text area or its caret-line editor.
async function state(app) {
  await sleep(150);
  return app.exec(`const area = document.getElementById('editor');
    const focus = document.activeElement?.id;
    return { text: area.value, start: area.selectionStart, end: area.selectionEnd, focus: focus === 'editor' || focus === 'input-line-editor' ? 'editor' : focus };`);
}

async function openFiles(files) {
  const folders = makeUserFolders();
  const paths = Object.entries(files).map(([name, text]) => writeFile(folders, name, text));
  const app = await openDocuments({ folders, args: paths });
  await editorReady(app);
  return app;
}

async function showTab(app, name) {
  await clickTab(app, name);
  await editorReady(app);
}

const toggleComment = (app) => press(app, [KEY.ctrl], "/");

test("comments are toggled with the form of each file and toggled back byte for byte", async () => {
  const app = await openFiles({ "run.bat": "remote.exe\nrem old", "box.css": "/*/", "script.js": "\tlet a = 1;\n  \nnext();" });
  await showTab(app, "script.js");
  await select(app, 3, 14);
  await toggleComment(app);
  let s = await state(app);
  assert.deepEqual(s, { text: "\t// let a = 1;\n  \nnext();", start: 0, end: 17, focus: "editor" }, "the code line gets the prefix; the blank line stays");
  await toggleComment(app);
  assert.deepEqual(await state(app), { text: "\tlet a = 1;\n  \nnext();", start: 0, end: 14, focus: "editor" }, "toggled back exactly");
  await ctrl(app, "z");
  await expectText(app, "\t// let a = 1;\n  \nnext();", "one undo step per toggle");

  await showTab(app, "run.bat");
  await select(app, 0, 0);
  await toggleComment(app);
  s = await state(app);
  assert.equal(s.text, "REM remote.exe\nrem old", "a word starting with rem is no comment");
  assert.deepEqual([s.start, s.end], [0, 14]);
  await toggleComment(app);
  await expectText(app, "remote.exe\nrem old");
  await select(app, 11, 13);
  await toggleComment(app);
  await expectText(app, "remote.exe\nold", "rem in lower case and a space are taken off");

  await showTab(app, "box.css");
  await select(app, 1, 1);
  await toggleComment(app);
  await expectText(app, "/* /*/ */", "a line whose markers overlap is wrapped, not emptied");
  await toggleComment(app);
  await expectText(app, "/*/");
});

test("operators line up from the toolbar button and the shortcut, compound operators left whole", async () => {
  const app = await openFiles({ "assign.js": 'a += 1\nbb = 2\nx = "a=b"\nlong == 3\n' });
  await select(app, 0, 14);
  await click(app, "#align-selection-button");
  let s = await state(app);
  assert.deepEqual(s, { text: 'a += 1\nbb  = 2\nx = "a=b"\nlong == 3\n', start: 0, end: 14, focus: "editor" });
  await select(app, 7, 25);
  await press(app, [KEY.ctrl, KEY.shift], "A");
  s = await state(app);
  assert.equal(s.text, 'a += 1\nbb   = 2\nx    = "a=b"\nlong == 3\n', "each use moves the column one to the right");
  assert.deepEqual([s.start, s.end], [7, 28]);
  await select(app, 29, 38);
  await press(app, [KEY.ctrl, KEY.shift], "A");
  s = await state(app);
  assert.equal(s.text, 'a += 1\nbb   = 2\nx    = "a=b"\nlong == 3\n', "a comparison is no assignment: nothing changes");
  assert.deepEqual([s.start, s.end], [29, 38], "and the selection stays");
  await ctrl(app, "z");
  await expectText(app, 'a += 1\nbb  = 2\nx = "a=b"\nlong == 3\n', "one undo step per alignment");
});

test("Tab and Space indent the selected lines, a line break carries the indentation, and the panel converts it", async () => {
  const app = await openFiles({ "notes.txt": "one\n  \ntwo", "code.js": "one\n  \ntwo\n\tkeep" });
  await showTab(app, "code.js");
  await select(app, 1, 8);
  await press(app, "\uE004");
  let s = await state(app);
  assert.deepEqual([s.text, s.start, s.end], ["    one\n\n    two\n\tkeep", 0, 16], "the blank line is emptied and the whole block selected");
  await ctrl(app, "z");
  await expectText(app, "one\n  \ntwo\n\tkeep");

  await select(app, 16, 16);
  await press(app, KEY.enter);
  await press(app, "x");
  await expectText(app, "one\n  \ntwo\n\tkeep\n\tx", "the new line starts with the tab");
  await ctrl(app, "z");
  await ctrl(app, "z");
  await expectText(app, "one\n  \ntwo\n\tkeep", "the break and its indentation are one undo step");
  await select(app, 16, 16);
  await press(app, KEY.enter, KEY.enter);
  await expectText(app, "one\n  \ntwo\n\tkeep\n\n\t", "the row the second break leaves holds no white space");
  await ctrl(app, "z");
  await ctrl(app, "z");
  await expectText(app, "one\n  \ntwo\n\tkeep");
  await app.exec("const toggle = document.getElementById('auto-indent-toggle'); toggle.checked = false; toggle.dispatchEvent(new Event('change'));");
  await select(app, 16, 16);
  await press(app, KEY.enter);
  await expectText(app, "one\n  \ntwo\n\tkeep\n", "without auto-indent the new line starts at column 0");
  await ctrl(app, "z");

  await showTab(app, "notes.txt");
  await select(app, 0, 8);
  await press(app, " ");
  s = await state(app);
  assert.deepEqual([s.text, s.start, s.end], ["    one\n  \n    two", 0, 18], "a prose file keeps the white space of blank lines");

  await replaceAllWith(app, "\t  x\n   y");
  await select(app, 0, 0);
  await click(app, "#indent-convert-button");
  await waitFor(() => app.exec("return !document.getElementById('indent-convert-panel').hidden"), { what: "the conversion panel" });
  await click(app, "#indent-convert-to-spaces");
  s = await state(app);
  assert.deepEqual(s, { text: "      x\n   y", start: 0, end: 0, focus: "editor" }, "the whole document without a selection");
  assert.equal(await app.exec("return document.getElementById('indent-convert-panel').hidden"), true);
  await click(app, "#indent-convert-button");
  await click(app, "#indent-convert-to-tabs");
  await expectText(app, "\t  x\n   y", "back to a tab and two spaces; three spaces stay");
  await ctrl(app, "z");
  await expectText(app, "      x\n   y");
});

/// Puts a new text in the active tab through the editor's own select-all and typing path.
async function replaceAllWith(app, text) {
  await app.exec(
    `const area = document.getElementById('editor'); area.focus(); area.select(); document.execCommand('insertText', false, arguments[0]);`,
    text,
  );
  await expectText(app, text);
}
