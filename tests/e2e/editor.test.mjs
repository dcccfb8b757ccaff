// The editor core in the real application: a file opened by path is drawn
// with every row in its layers and coloured; typing happens in the caret-line
// editor with the page's own undo; kept views serve switches between tabs.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { clickRowColumn, clickTab, ctrl, editorReady, KEY, openDocuments, writeFile } from "./documents-support.mjs";

const SOURCE = "function greet(name) {\n  return `Hello ${name}`; // greeting\n}\n/* one\n   two */\nconst x = (1;\n";

function editorState(app) {
  return app.exec(`
    const area = document.querySelector('.editor-area');
    const tab = document.getElementById('editor');
    return {
      rows: {
        gutter: document.querySelectorAll('#line-numbers .line-number').length,
        highlight: document.querySelectorAll('#highlight-layer .syntax-line').length,
        minimap: document.querySelectorAll('#minimap-content .minimap-line').length,
      },
      keywords: document.querySelectorAll('#highlight-layer .hljs-keyword').length,
      comments: document.querySelectorAll('#highlight-layer .multiline-comment').length,
      unmatched: document.querySelectorAll('#highlight-layer .unmatched-pair').length,
      focus: document.activeElement ? document.activeElement.id : '',
      inputLine: document.getElementById('input-line-editor').value,
      persistentView: area.dataset.persistentView,
      tabRenderCache: area.dataset.tabRenderCache,
    };`);
}

const clickAt = clickRowColumn;

async function keys(app, text) {
  const actions = [];
  for (const value of text) actions.push({ type: "keyDown", value }, { type: "keyUp", value });
  await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
  await app.session.releaseActions();
}

const tabText = (app) => app.exec("return document.getElementById('editor').value");

test("a source file is drawn, edited in the caret-line editor and undone with the page's history", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "greet.js", SOURCE);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  await waitFor(async () => (await editorState(app)).rows.highlight === 7, { what: "the rows drawn" });
  let state = await editorState(app);
  assert.deepEqual(state.rows, { gutter: 7, highlight: 7, minimap: 7 });
  assert.ok(state.keywords >= 3, "coloured by language");
  assert.ok(state.comments >= 2, "comments marked");
  assert.ok(state.unmatched >= 1, "the unmatched bracket marked");

  await clickAt(app, 6, 12);
  await waitFor(async () => (await editorState(app)).focus === "input-line-editor", { what: "the caret-line editor" });
  await keys(app, "ab");
  await waitFor(async () => (await tabText(app)).includes("const x = (1ab;"), { what: "the typed text in the document" });
  state = await editorState(app);
  assert.equal(state.inputLine, "const x = (1ab;");
  await keys(app, KEY.enter);
  await waitFor(async () => (await editorState(app)).rows.highlight === 8, { what: "a new row" });
  assert.deepEqual((await editorState(app)).rows, { gutter: 8, highlight: 8, minimap: 8 });

  for (let i = 0; i < 3; i++) await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === SOURCE, { what: "every step undone" });
  await ctrl(app, "y");
  await waitFor(async () => (await tabText(app)).includes("const x = (1a;"), { what: "one step redone" });
});

test("switching back to a tab reuses its kept view with the real tab list", async () => {
  const folders = makeUserFolders();
  const first = writeFile(folders, "one.js", "let one = 1;\n");
  const second = writeFile(folders, "two.js", "let two = 2;\n");
  const app = await openDocuments({ folders, args: [first, second] });
  await editorReady(app);
  await clickTab(app, "one.js");
  await editorReady(app);
  await clickTab(app, "two.js");
  await waitFor(async () => (await editorState(app)).persistentView === "hit", { what: "a kept view" });
  const state = await editorState(app);
  assert.equal(state.tabRenderCache, "persistent-hit");
  assert.deepEqual(state.rows, { gutter: 2, highlight: 2, minimap: 2 });
  assert.equal(await tabText(app), "let two = 2;\n");
});

test("a marked row drawn again after a row is put in keeps its comment's boundary", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "marks.js", "const token = 1;\n/* first\n   token inside\n   last */\nlet y = 2;\n");
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const row = (n) => app.exec("return document.querySelectorAll('#highlight-layer .syntax-line')[arguments[0] - 1].innerHTML", n);
  await waitFor(async () => /multiline-comment/.test(await row(3)), { what: "the comment drawn" });
  // The selected word's other occurrence marks a row inside the comment.
  await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(6, 11); e.dispatchEvent(new Event('select'));");
  await waitFor(async () => /match-occurrence/.test(await row(3)), { what: "the other occurrence marked" });
  await keys(app, KEY.enter);
  await waitFor(async () => (await tabText(app)).startsWith("const \n = 1;"), { what: "the line break in the document" });
  await sleep(300);
  const html = await row(4);
  assert.doesNotMatch(html, /match-occurrence/, "the mark is gone with the selection");
  assert.match(html, /multiline-comment/, "the row drawn again keeps its comment's boundary");
});
