// The compare view in the real application: a chosen file beside the
// active tab, row for row, each side's content taken or kept, the notice
// for no differences, refusals, and the review of a change on disk.
import test from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { makeUserFolders, sleep, waitFor, writeDialogScript } from "./harness.mjs";
import { alertText, changeOnDisk, click, clickTab, ctrl, editorReady, editorSelection, editorText, expectText, noAlert, refocus, openDocuments, strip, waitForNames, writeFile } from "./documents-support.mjs";
import { openWorkspace } from "./tree-support.mjs";

const TRICKY = "<img src=x onerror=alert(1)>.txt";
const REFUSED = "This file appears to be binary or is not supported as text.";

const viewShown = (app) => app.exec("return !document.getElementById('diff-area').hidden");
const noDifferenceShown = (app) => app.exec("return !document.getElementById('diff-no-difference-modal').hidden");

function view(app) {
  return app.exec(`const side = (s) => [...document.getElementById('diff-' + s + '-code').children].map((row) => row.className.replace('diff-line diff-', '') + ':' + row.querySelector('.diff-line-number').textContent + ':' + row.querySelector('code').textContent);
    const shown = (css) => { const e = document.querySelector(css); return !!e && e.getBoundingClientRect().width > 0 && getComputedStyle(e).display !== 'none'; };
    return {
      left: side('left'), right: side('right'),
      summary: document.getElementById('diff-summary').textContent,
      titles: [document.getElementById('diff-left-title').textContent, document.getElementById('diff-right-title').textContent],
      labels: ['diff-left-label', 'diff-right-label', 'diff-accept-left', 'diff-accept-right'].map((id) => document.getElementById(id).textContent),
      hidden: ['.folder-sidebar', '.tabbar', '.editor-area'].filter((css) => !shown(css)),
      injected: document.querySelectorAll('#diff-area img').length,
      button: document.getElementById('diff-button').dataset.active,
      shell: document.querySelector('.workspace-shell').dataset.diffActive,
    };`);
}

test("a chosen file is compared row for row; the right side's content can be taken and undone, the left kept", async (t) => {
  const folders = makeUserFolders();
  const mine = writeFile(folders, "mine.txt", "one\ntwo\nthree\n<b>&'\"");
  const other = writeFile(folders, TRICKY, "\ufeffone\r\n2\r\nthree\r\n<b>&'\"\r\nadded");
  const bomCrlf = writeFile(folders, "bom.txt", Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from("same\r\ntext\r\n")]));
  const binary = writeFile(folders, "image.bin", Buffer.from([0x89, 0x50, 0x00, 0x01]));
  const { app } = await openWorkspace({ folders, entries: { "notes.txt": "" }, args: [mine, bomCrlf], dialogs: { open: [[other], [other], [other], [bomCrlf], [binary], [other]] }, rows: ["notes.txt"] });
  try {
    await clickTab(app, "mine.txt");
    await editorReady(app);
    // A pop-up open before the view: the find panel closes with it.
    await app.exec("document.getElementById('replace-panel').hidden = false");

    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    const shown = await view(app);
    assert.deepEqual(shown.left, ["equal:1:one", "change:2:two", "equal:3:three", "equal:4:<b>&'\"", "empty::\u00a0"]);
    assert.deepEqual(shown.right, ["equal:1:one", "change:2:2", "equal:3:three", "equal:4:<b>&'\"", "insert:5:added"]);
    assert.equal(shown.summary, "Added 1 / Removed 0 / Changed 1");
    assert.deepEqual(shown.titles, [mine, other]);
    assert.deepEqual(shown.labels, ["Current file", "Compared file", "Use this content", "Use this content"]);
    assert.deepEqual(shown.hidden, [".folder-sidebar", ".tabbar", ".editor-area"]);
    assert.deepEqual([shown.injected, shown.button, shown.shell], [0, "true", "true"]);
    assert.equal(await app.exec("return document.getElementById('replace-panel').hidden"), true, "the find panel closed");
    await click(app, "#diff-exit");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    assert.deepEqual((await view(app)).hidden, [], "sidebar, strip and editor back");

    // Scrolled together vertically only.
    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    const scrolled = await app.execAsync(`const done = arguments[0];
      const left = document.getElementById('diff-left-scroll'), right = document.getElementById('diff-right-scroll');
      for (const code of [left, right]) code.firstChild.insertAdjacentHTML('beforeend', '<div class="diff-line" style="height:3000px;width:4000px"></div>');
      left.scrollTop = 120; left.scrollLeft = 90;
      // The scroll event comes with a frame, which a loaded machine may draw late.
      const until = performance.now() + 5000;
      const check = () => (right.scrollTop === 120 || performance.now() > until ? setTimeout(() => done([right.scrollTop, right.scrollLeft]), 100) : setTimeout(check, 20));
      check();`);
    assert.deepEqual(scrolled, [120, 0]);
    // The left side keeps the text and ends the view.
    await click(app, "#diff-accept-left");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await expectText(app, "one\ntwo\nthree\n<b>&'\"");

    // The right side replaces the text, caret at 0, undone in one step.
    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    await click(app, "#diff-accept-right");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await expectText(app, "one\n2\nthree\n<b>&'\"\nadded");
    assert.deepEqual(await editorSelection(app), [0, 0]);
    assert.equal((await strip(app)).find((tab) => tab.name === "mine.txt").dirty, true);
    await ctrl(app, "z");
    await expectText(app, "one\ntwo\nthree\n<b>&'\"", "one undo brings the text back");

    // A tab against its own file with a byte order mark and CR LF: no differences.
    await clickTab(app, "bom.txt");
    await editorReady(app);
    await click(app, "#diff-button");
    await waitFor(() => noDifferenceShown(app), { what: "the no-difference notice" });
    assert.equal(await viewShown(app), false);
    assert.equal(await app.exec("return document.getElementById('diff-no-difference-message').textContent"), "No differences");
    await waitFor(() => app.exec("return document.activeElement && document.activeElement.id === 'diff-no-difference-ok'"), { what: "OK focused" });
    await click(app, "#diff-no-difference-ok");
    await waitFor(async () => !(await noDifferenceShown(app)), { what: "the notice closed" });

    // A file that is not text is refused with its base name.
    await click(app, "#diff-button");
    assert.equal(await alertText(app), `${REFUSED}\n\nimage.bin`);
    await app.session.acceptAlert();
    assert.equal(await viewShown(app), false);

    // Closing the compared tab ends the view.
    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    await app.exec("document.querySelector('#tab-list [role=\"tab\"][data-active=\"true\"] .tab-close').click()");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended with its tab" });
    await waitForNames(app, ["mine.txt"]);
  } finally {
    await app.stop();
  }
});

test("reviewing a change on disk: ending the comparison brings the question back, taking a side does not", async (t) => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "shared.txt", "mine\nsame\n");
  const app = await openDocuments({ tabs: null, folders, args: [file] });
  const promptShown = () => app.exec("return !document.getElementById('external-change-modal').hidden");
  try {
    await waitForNames(app, ["shared.txt"]);
    changeOnDisk(file, "theirs\r\nsame\r\n", 5);
    await refocus(app);
    await waitFor(promptShown, { what: "the question" });
    await click(app, "#external-change-diff");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    const shown = await view(app);
    assert.deepEqual(shown.labels, ["Pavix content", "External changes", "Use this content", "Use this content"]);
    assert.deepEqual(shown.titles, [file, `${file} (external changes)`]);
    assert.deepEqual(shown.right, ["change:1:theirs", "equal:2:same", "equal:3:\u00a0"]);
    assert.equal(await promptShown(), false);

    await click(app, "#diff-exit");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await waitFor(promptShown, { what: "the question back" });

    await click(app, "#external-change-diff");
    await waitFor(() => viewShown(app), { what: "the compare view again" });
    await click(app, "#diff-accept-right");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await expectText(app, "theirs\nsame\n");
    assert.equal((await strip(app))[0].dirty, false, "the disk version is the saved one");
    await sleep(500);
    assert.equal(await promptShown(), false, "taking a side answers the question");
    assert.equal(await app.exec("return document.getElementById('document-line-ending').textContent"), "CRLF");

    // Taking the left side keeps the text and makes the tab differ from the file.
    changeOnDisk(file, "again\n", 10);
    await refocus(app);
    await waitFor(promptShown, { what: "the next question" });
    await click(app, "#external-change-diff");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    await click(app, "#diff-accept-left");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await expectText(app, "theirs\nsame\n");
    assert.equal((await strip(app))[0].dirty, true);
    assert.equal(await noAlert(app), true);
    await sleep(300);
    assert.equal(await promptShown(), false);
  } finally {
    await app.stop();
  }
});

/// The minimap as the editor area shows it, the stored setting, and whether
/// the text layers stand where the text area is scrolled.
function editorLayers(app) {
  return app.exec(`const area = document.querySelector('.editor-area');
    const editor = document.getElementById('editor');
    const shift = (id) => new DOMMatrix(getComputedStyle(document.getElementById(id)).transform).m42;
    return { minimap: area.dataset.minimapVisible, stored: localStorage.getItem('editor.minimapVisible'),
      rows: document.getElementById('minimap-content').childElementCount > 0,
      scrolled: editor.scrollTop > 0, aligned: shift('highlight-layer') === -editor.scrollTop && shift('line-highlight-layer') === -editor.scrollTop };`);
}

test("the minimap is held off while comparing and comes back as its setting says; the layers follow the text area again", async (t) => {
  const folders = makeUserFolders();
  const lines = Array.from({ length: 400 }, (_, i) => `line ${i}`);
  const long = writeFile(folders, "long.txt", lines.join("\n"));
  const other = writeFile(folders, "other.txt", lines.map((line, i) => (i === 200 ? "changed" : line)).join("\n"));
  const app = await openDocuments({ folders, args: [long], env: { PAVIX_DIALOG_SCRIPT: writeDialogScript(folders, { open: [[other], [other]] }) } });
  try {
    await editorReady(app);
    await waitFor(async () => (await editorLayers(app)).rows, { what: "the minimap's rows" });
    await app.exec("const editor = document.getElementById('editor'); editor.scrollTop = 2000; editor.dispatchEvent(new Event('scroll'));");
    await waitFor(async () => { const layers = await editorLayers(app); return layers.scrolled && layers.aligned; }, { what: "the scrolled layers" });
    const stored = (await editorLayers(app)).stored;

    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    const held = await editorLayers(app);
    assert.deepEqual([held.minimap, held.stored, held.rows], ["false", stored, false], "held off, the setting untouched");
    await click(app, "#diff-exit");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    await waitFor(async () => (await editorLayers(app)).rows, { what: "the minimap's rows again" });
    assert.deepEqual(await editorLayers(app), { minimap: "true", stored, rows: true, scrolled: true, aligned: true });

    // Closed by the user, it stays closed after a comparison.
    await click(app, "#minimap-close");
    await click(app, "#diff-button");
    await waitFor(() => viewShown(app), { what: "the compare view" });
    await click(app, "#diff-exit");
    await waitFor(async () => !(await viewShown(app)), { what: "the view ended" });
    const closed = await editorLayers(app);
    assert.deepEqual([closed.minimap, closed.stored, closed.rows, closed.aligned], ["false", "false", false, true]);
  } finally {
    await app.stop();
  }
});
