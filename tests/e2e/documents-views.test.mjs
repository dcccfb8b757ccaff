// The editor's kept views with the real tab list: what a switch between
// tabs reuses and what it draws again.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, waitFor, writeDialogScript } from "./harness.mjs";
import { activeName, clickPoint, clickTab, ctrl, editorReady, editorSelection, KEY, openDocuments, openLightByDialog, press, writeFile } from "./documents-support.mjs";

const cacheState = (app) =>
  app.exec(`const d = document.querySelector('.editor-area').dataset;
    return { view: d.persistentView, cache: d.tabRenderCache, entries: Number(d.persistentViewEntries ?? 0), loading: d.renderLoading }`);

// A page script's first step: a click on the tab named by its first argument, in the script's own task.
const CLICK_TAB = `const tab = [...document.querySelectorAll('#tab-list [role="tab"]')].find((t) => t.querySelector('.tab-title').textContent === arguments[0]);
  tab.click();`;

async function switchTo(app, name) {
  await clickTab(app, name);
  await waitFor(async () => (await activeName(app)) === name, { what: `${name} active` });
  await editorReady(app);
  return cacheState(app);
}

function smallFiles(folders, count) {
  const names = Array.from({ length: count }, (_, i) => `small-${i + 1}.txt`);
  const paths = names.map((name, i) => writeFile(folders, name, Array.from({ length: 10 }, (_, row) => `tab ${i + 1} row ${row + 1}`).join("\n")));
  return { names, paths };
}

/// Two small tabs, each visited once so both have a kept view; the second is shown.
async function twoKeptViews() {
  const folders = makeUserFolders();
  const { names, paths } = smallFiles(folders, 2);
  const app = await openDocuments({ folders, args: paths });
  await switchTo(app, names[0]);
  await switchTo(app, names[1]);
  return { app, names };
}

test("switching back to a small tab reuses its kept view; one left with a selection is drawn again", async () => {
  const folders = makeUserFolders();
  const { names, paths } = smallFiles(folders, 2);
  const app = await openDocuments({ folders, args: paths });
  await switchTo(app, names[0]);
  const back = await switchTo(app, names[1]);
  assert.deepEqual([back.view, back.cache, back.loading], ["hit", "persistent-hit", "false"], "a kept view, no loader");

  await press(app, [KEY.shift], KEY.right, KEY.right);
  await switchTo(app, names[0]);
  const drawn = await switchTo(app, names[1]);
  assert.equal(drawn.cache, "miss", "a tab left with a selection is drawn again");
});

test("nine tabs visited in turn leave eight kept views; the first is drawn again", async () => {
  const folders = makeUserFolders();
  const { names, paths } = smallFiles(folders, 9);
  const app = await openDocuments({ folders, args: paths });
  let last;
  for (const name of names) last = await switchTo(app, name);
  assert.equal(last.entries, 8);
  const first = await switchTo(app, names[0]);
  assert.equal(first.cache, "miss", "the least recently used view was let go");
});

test("a tab with a kept view of another language is switched to at once, without the loader", async () => {
  const folders = makeUserFolders();
  const script = writeFile(folders, "script.js", Array.from({ length: 10 }, (_, row) => `const row${row} = ${row};`).join("\n"));
  const notes = writeFile(folders, "notes.py", Array.from({ length: 10 }, (_, row) => `row_${row} = ${row}`).join("\n"));
  const app = await openDocuments({ folders, args: [script, notes] });
  await switchTo(app, "script.js");
  await switchTo(app, "notes.py");
  for (const [name, path] of [["script.js", script], ["notes.py", notes]]) {
    // In the click's own task: the switch is made and no loader is asked for.
    const seen = await app.exec(`${CLICK_TAB}
      return { path: document.getElementById('file-path').textContent, loader: document.getElementById('editor-render-loader').dataset.visible,
        view: document.querySelector('.editor-area').dataset.persistentView };`, name);
    assert.deepEqual(seen, { path, loader: "false", view: "hit" }, `${name}: switched in the click, from its kept view`);
    await editorReady(app);
  }
});

// The held strips are only transparent: hiding their contents would make the
// engine restyle and lay out every strip on each switch into the tab.
test("a switch into a kept view paints its rows in the first frame and its minimap strips in the next, laid out all along", async () => {
  const { app, names } = await twoKeptViews();
  const seen = await app.execAsync(`const done = arguments[1];
    ${CLICK_TAB}
    const content = document.getElementById('minimap-content');
    const state = () => ({ paint: content.dataset.paint ?? null, opacity: getComputedStyle(content).opacity, visibility: getComputedStyle(content).contentVisibility,
      rows: document.querySelector('#highlight-layer .syntax-line')?.textContent ?? null });
    const seen = { view: document.querySelector('.editor-area').dataset.persistentView, strips: content.querySelectorAll('.minimap-line').length, frames: [state()] };
    const next = () => requestAnimationFrame(() => {
      seen.frames.push(state());
      if (seen.frames.length < 3) next();
      else done(seen);
    });
    next();`, names[0]);
  const shown = { paint: null, opacity: "1", visibility: "visible", rows: "tab 1 row 1" };
  const held = { paint: "later", opacity: "0", visibility: "visible", rows: "tab 1 row 1" };
  assert.deepEqual(seen, {
    view: "hit",
    strips: 10,
    frames: [held, held, shown],
  }, "in the click's task, then frames 1 and 2");
});

test("a click on a row number after a switch back selects that row of the tab shown, not of a kept gutter", async () => {
  const { app, names } = await twoKeptViews();
  // The second tab's kept gutter comes after the first's in the page, so it would be hit first.
  const back = await switchTo(app, names[0]);
  assert.equal(back.view, "hit", "switched back into the kept view");
  const number = await app.exec(`const box = document.querySelectorAll('#line-numbers .line-number')[2].getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };`);
  await clickPoint(app, number);
  const [start, end] = await editorSelection(app);
  const text = Array.from({ length: 10 }, (_, row) => `tab 1 row ${row + 1}`).join("\n");
  assert.equal(text.slice(start, end), "tab 1 row 3\n", "the third row of the first tab is selected");
});

test("a tab of many rows is entered with its own caret's rows in the text area", async () => {
  const folders = makeUserFolders();
  const rows = (name) => Array.from({ length: 3_000 }, (_, row) => `const ${name}${row + 1} = ${row + 1};`).join("\n");
  const top = writeFile(folders, "top.js", rows("top"));
  const end = writeFile(folders, "end.js", rows("end"));
  const app = await openDocuments({ folders, args: [top, end] });
  await switchTo(app, "end.js");
  await ctrl(app, KEY.end);
  await waitFor(async () => (await editorSelection(app))[0] > 60_000, { what: "the caret at the end" });
  await switchTo(app, "top.js");
  await ctrl(app, KEY.home);
  await editorSelection(app);
  // In the click's task, before the tab's caret is put in place: the text area
  // already holds the rows at the end, and only a window of them.
  const held = await app.exec(`const tab = [...document.querySelectorAll('#tab-list [role="tab"]')].find((t) => t.querySelector('.tab-title').textContent === 'end.js');
    tab.click();
    const value = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor'));
    const lines = value.split('\\n');
    return { rows: lines.length, first: lines[0], last: lines[lines.length - 1] };`);
  assert.ok(held.rows < 3_000 && held.first.startsWith("const end") && held.last === "const end3000 = 3000;", `held around the entered tab's caret at its end (${JSON.stringify(held)})`);
  await editorReady(app);
  assert.deepEqual(await editorSelection(app), [rows("end").length, rows("end").length], "the caret stays at the end");
});

test("a tab with a kept view is switched to at once from a light-mode tab", async () => {
  const folders = makeUserFolders();
  const { names, paths } = smallFiles(folders, 2);
  let text = "";
  for (let i = 1; text.length <= 3_300_000; i++) text += `row ${i} of a large file\n`;
  const big = writeFile(folders, "big.log", text);
  const app = await openDocuments({ folders, args: paths, env: { PAVIX_DIALOG_SCRIPT: writeDialogScript(folders, { open: [[big]] }) } });
  await switchTo(app, names[0]);
  await switchTo(app, names[1]);
  await openLightByDialog(app, 3);
  // The kept view was made with the minimap shown; the light-mode tab hides it, which must not make the view stale.
  const seen = await app.exec(`const [name] = arguments;
    const tab = [...document.querySelectorAll('#tab-list [role="tab"]')].find((t) => t.querySelector('.tab-title').textContent === name);
    tab.click();
    return { loader: document.getElementById('editor-render-loader').dataset.visible, view: document.querySelector('.editor-area').dataset.persistentView };`, names[0]);
  assert.deepEqual(seen, { loader: "false", view: "hit" }, "switched in the click, from its kept view");
  await editorReady(app);
  assert.equal(await app.exec("return document.querySelector('.editor-area').dataset.minimapVisible"), "true", "the minimap is back");
  // The layer the light-mode tab was shown in is left empty: its whole text, laid
  // out under the kept view, cost seconds on every switch.
  const inactive = await app.exec(`return [...document.querySelectorAll('.highlight-layer-view[data-active="false"]')].map((view) => view.textContent.length)`);
  assert.ok(inactive.every((length) => length < 100_000), `no inactive layer holds the large text: ${inactive}`);
});
