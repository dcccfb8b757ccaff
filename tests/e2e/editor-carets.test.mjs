// Several carets in the real application: Primary+D adds the next match,
// typing and deleting act at every caret as one undo step, the arrow keys
// move them all, and Escape or a pointer press ends the mode. Also the
// highlight of the selected text's other occurrences.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { KEY, ctrl, editorReady, expectText, openDocuments, press, writeFile } from "./documents-support.mjs";

const LEFT = "\uE012";
const UP = "\uE013";

function marks(app) {
  return app.exec(`return {
    carets: document.querySelectorAll('#highlight-layer .multi-caret').length,
    selections: [...document.querySelectorAll('#highlight-layer .multi-selection')].map((s) => s.textContent),
    occurrences: document.querySelectorAll('#highlight-layer .match-occurrence').length,
    inputLineHidden: document.getElementById('input-line-editor').hidden,
  }`);
}

async function select(app, start, end) {
  await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(arguments[0], arguments[1]); e.dispatchEvent(new Event('select'));", start, end);
  await sleep(100);
}

async function openText(text) {
  const folders = makeUserFolders();
  const file = writeFile(folders, "carets.txt", text);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  return app;
}

test("Primary+D selects each match; typing, Backspace and the arrows act at every caret; one undo step; Escape ends it", async () => {
  const app = await openText("abc abc abc\nx\n");
  await select(app, 0, 3);
  await ctrl(app, "d");
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 3, { what: "three selections drawn" });
  assert.deepEqual((await marks(app)).selections, ["abc", "abc", "abc"]);
  assert.equal((await marks(app)).inputLineHidden, true, "the caret-line editor stays hidden");
  // A third press finds nothing new.
  await ctrl(app, "d");
  await sleep(150);
  assert.equal((await marks(app)).selections.length, 3);

  await press(app, "Z", "y");
  await expectText(app, "Zy Zy Zy\nx\n");
  assert.equal((await marks(app)).carets, 3);
  await press(app, KEY.backspace);
  await expectText(app, "Z Z Z\nx\n");
  await press(app, LEFT, "-");
  await expectText(app, "-Z -Z -Z\nx\n");

  // One step per edit at all carets: undo goes back through them, redo forward.
  await ctrl(app, "z");
  await expectText(app, "Z Z Z\nx\n");
  await ctrl(app, "z");
  await expectText(app, "Zy Zy Zy\nx\n");
  await ctrl(app, "z");
  await ctrl(app, "z");
  await expectText(app, "abc abc abc\nx\n");
  await ctrl(app, "y");
  await ctrl(app, "y");
  await expectText(app, "Zy Zy Zy\nx\n");

  // Undo ended the mode: typing now goes in at one caret only.
  await press(app, "!");
  await waitFor(async () => (await app.exec("return document.getElementById('editor').value")).split("!").length === 2, { what: "one caret typed" });
  await ctrl(app, "z");
  await expectText(app, "Zy Zy Zy\nx\n");

  // Escape ends the mode and the carets are no longer drawn.
  await select(app, 0, 2);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two selections" });
  await press(app, KEY.escape);
  await waitFor(async () => (await marks(app)).selections.length === 0 && (await marks(app)).carets === 0, { what: "the carets gone" });
  await press(app, "q");
  await waitFor(async () => (await app.exec("return document.getElementById('editor').value")).split("q").length === 2, { what: "one q" });
});

test("carets that meet merge and end the mode; Up keeps the column; a pointer press ends the mode", async () => {
  const app = await openText("ab ab\nxyz\nab ab\n");
  await select(app, 0, 2);
  await ctrl(app, "d");
  await ctrl(app, "d");
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 4, { what: "four selections" });
  // Right collapses each to its end; Up moves those on the third row to the second.
  await press(app, KEY.right, UP);
  await press(app, "#");
  await expectText(app, "ab# ab#\nxy#z#\nab ab\n");
  assert.equal((await marks(app)).carets, 4);

  // A pointer press in the text ends the mode.
  const box = await app.exec("const b = document.getElementById('editor').getBoundingClientRect(); return { x: Math.round(b.left + 5), y: Math.round(b.top + 5) };");
  await app.session.performActions([{ type: "pointer", id: "mouse", parameters: { pointerType: "mouse" }, actions: [
    { type: "pointerMove", x: box.x, y: box.y, origin: "viewport" }, { type: "pointerDown", button: 0 }, { type: "pointerUp", button: 0 },
  ] }]);
  await app.session.releaseActions();
  await waitFor(async () => (await marks(app)).carets === 0, { what: "the carets gone after a click" });

  // Two carets one character apart merge on Left and the mode ends.
  await select(app, 0, 13);
  await press(app, "x", "x");
  await expectText(app, "xx\nab ab\n");
  await select(app, 0, 1);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two selections" });
  await press(app, KEY.right, LEFT, LEFT);
  await waitFor(async () => (await marks(app)).carets === 0, { what: "merged into one caret" });
  await press(app, "M");
  await expectText(app, "Mxx\nab ab\n");

  // Deleting the selections leaves a caret at each; the next key goes in at both.
  await select(app, 4, 6);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two ab selections" });
  await press(app, KEY.backspace, "K");
  await expectText(app, "Mxx\nK K\n");
});

test("the other occurrences of a selected word are marked; a word found once is not", async () => {
  const app = await openText("alpha beta alpha\ngamma alpha\n");
  await select(app, 0, 5);
  await waitFor(async () => (await marks(app)).occurrences === 3, { what: "three occurrences marked" });
  await select(app, 6, 10);
  await sleep(300);
  assert.equal((await marks(app)).occurrences, 0, "beta occurs once");
});

test("a paste gives each caret a line when the lines match the carets, else the whole text at each", async () => {
  const app = await openText("one\ntwo\nk k\n");
  await select(app, 0, 8);
  await ctrl(app, "c");
  await select(app, 8, 9);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two selections" });
  await ctrl(app, "v");
  await expectText(app, "one\ntwo\none two\n");
  // Three lines for two carets: the whole text at each.
  await ctrl(app, "z");
  await expectText(app, "one\ntwo\nk k\n");
  await select(app, 0, 11);
  await ctrl(app, "c");
  await select(app, 8, 9);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two selections again" });
  await ctrl(app, "v");
  await expectText(app, "one\ntwo\none\ntwo\nk k one\ntwo\nk k\n");
});

test("a picked colour goes in at every caret", async () => {
  const app = await openText("a: red;\nb: red;\n");
  await select(app, 3, 6);
  await ctrl(app, "d");
  await waitFor(async () => (await marks(app)).selections.length === 2, { what: "two selections" });
  await app.exec("document.getElementById('color-button').click(); return true");
  await waitFor(() => app.exec("return !document.getElementById('color-panel').hidden"), { what: "the colour panel" });
  await app.exec("document.getElementById('insert-color').click(); return true");
  await expectText(app, "a: #C4A527;\nb: #C4A527;\n");
  assert.equal((await marks(app)).carets, 2, "the carets stay");
});
