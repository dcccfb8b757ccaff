// A file of many rows in the real application: the text area holds the rows
// around the caret or the view and scrolls within them, the others counted
// in its scroll range, and everything the user does still acts on the whole
// document.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { makeUserFolders, waitFor, writeDialogScript, xdotool } from "./harness.mjs";
import { click, clickPoint, clickRowColumn, clickTab, ctrl, editorReady, KEY, openDocuments, pageOrigin, pointerTo, press, rowColumnPoint, strip, writeFile } from "./documents-support.mjs";

const ROWS = 12_000;
// Varied rows, with a character outside the Basic Multilingual Plane on some.
const TEXT = Array.from({ length: ROWS }, (_, i) => (i % 50 === 7 ? `const s${i} = "\u{1F600} ${i}";` : `  value${i} = compute(${i}, "row ${i}"); // note ${i}`)).join("\n") + "\n";

const [DOWN, PAGE_DOWN] = ["\uE015", "\uE00F"];
const tabText = (app) => app.exec("return document.getElementById('editor').value");

/// What the text area itself holds: how many rows, which of the document's
/// they are (0 when its text is not a run of the document's rows), and its
/// scroll range against the document's rows.
function held(app) {
  return app.exec(`
    const editor = document.getElementById('editor');
    const own = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(editor);
    const doc = editor.value;
    const at = doc.indexOf(own);
    const first = at >= 0 && (at === 0 || doc[at - 1] === '\\n') && (at + own.length === doc.length || doc[at + own.length] === '\\n') ? doc.slice(0, at).split('\\n').length : 0;
    const rows = own.split('\\n').length;
    const pitch = parseFloat(getComputedStyle(editor).lineHeight);
    return { rows, first, last: first ? first + rows - 1 : 0, documentRows: doc.split('\\n').length, range: editor.scrollHeight, rowsHeight: doc.split('\\n').length * pitch };`);
}

/// Where the highlight layer draws a row against where the text area has it,
/// whether the gutter has a number beside it, and how many rows are made.
function drawn(app, row) {
  return app.exec(`
    const row = arguments[0];
    const editor = document.getElementById('editor');
    const style = getComputedStyle(editor);
    const text = editor.value.split('\\n')[row - 1];
    const lines = [...document.querySelectorAll('.highlight-layer-view[data-active="true"] .syntax-line')];
    const line = lines.find((element) => element.textContent === text);
    const box = editor.getBoundingClientRect();
    // Where the text area itself has the row: its line in the held text, at the text area's own scroll.
    const pitch = parseFloat(style.lineHeight);
    const ownText = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(editor);
    const doc = editor.value;
    const at = doc.indexOf(ownText);
    const own = at < 0 ? -1 : row - doc.slice(0, at).split('\\n').length;
    const ownTop = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop').get.call(editor);
    const expected = own >= 0 && ownText.split('\\n')[own] === text ? box.top + parseFloat(style.paddingTop) + own * pitch - ownTop : null;
    const gutter = document.getElementById('line-numbers').getBoundingClientRect();
    const numbered = document.elementsFromPoint(gutter.left + gutter.width / 2, expected + 2).some((element) => element.classList.contains('line-number'));
    return { top: line ? line.getBoundingClientRect().top : null, expected, numbered, made: lines.length };`, row);
}

async function scrollToRow(app, row) {
  await app.exec(`const e = document.getElementById('editor'); e.scrollTop = (arguments[0] - 1) * parseFloat(getComputedStyle(e).lineHeight); return true`, row);
}

test("a file of many rows holds the rows in view, types at its end and start, and saves byte-exact", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "many.js", TEXT);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  let state = await held(app);
  assert.ok(state.rows < 3_000 && state.first === 1, `the rows at the top are held, the rest left out (${JSON.stringify(state)})`);
  assert.ok(state.documentRows === ROWS + 1 && state.range >= state.rowsHeight, `the scroll range is the whole document's (${JSON.stringify(state)})`);

  assert.ok((await drawn(app, 20)).made < 1_000, "the layers make only the rows near the view");

  // Scrolling far down holds the rows there, and the layers draw them where the text area has them.
  await scrollToRow(app, 6_000);
  await waitFor(async () => {
    const now = await held(app);
    return now.first && now.first < 6_000 && now.last > 6_040 && now.rows < 3_000;
  }, { what: "the rows in view held" });
  const far = await waitFor(async () => {
    const row = await drawn(app, 6_010);
    return row.top !== null ? row : null;
  }, { what: "row 6,010 drawn" });
  assert.ok(far.expected !== null && Math.abs(far.top - far.expected) < 1, `row 6,010 lies where the text area has it (${far.top} against ${far.expected})`);
  assert.ok(far.numbered, "the gutter numbers the rows in view");
  assert.ok(far.made < 2_000, `the layers make only the rows near the view (${far.made})`);

  await clickRowColumn(app, 1, 2);
  await ctrl(app, KEY.end);
  await press(app, ..."XY");
  let expected = TEXT + "XY";
  await waitFor(async () => (await tabText(app)) === expected, { what: "keys typed at the end" });
  state = await held(app);
  assert.ok(state.last === ROWS + 1 && state.rows < 3_000, `the rows at the end are held (${JSON.stringify(state)})`);

  await ctrl(app, KEY.home);
  await press(app, "Z", KEY.enter);
  expected = "Z\n" + expected;
  await waitFor(async () => (await tabText(app)) === expected, { what: "a key and Enter at the start" });
  await ctrl(app, "s");
  await waitFor(async () => !(await strip(app))[0].dirty, { what: "saved" });
  assert.equal(fs.readFileSync(file, "utf8"), expected, "the file holds every row as edited");
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === "Z" + TEXT + "XY", { what: "Enter undone" });
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === TEXT + "XY", { what: "the key at the start undone" });
});

/// The document offset of a 1-based row and a column of TEXT.
const offsetOf = (row, column) => TEXT.split("\n").slice(0, row - 1).join("\n").length + (row > 1 ? 1 : 0) + column;

/// An app with TEXT open as `name` and the caret put at row 5, column 2 by a click.
async function openAtRow5(name) {
  const folders = makeUserFolders();
  const app = await openDocuments({ folders, args: [writeFile(folders, name, TEXT)] });
  await editorReady(app);
  await clickRowColumn(app, 5, 2);
  await waitFor(() => app.exec(`return document.getElementById('editor').selectionStart === ${offsetOf(5, 2)}`), { what: "the caret at row 5" });
  return app;
}

test("a click on a row far from the caret lands on that row, and Ctrl+End then a key types at the end in view", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "far.js", TEXT);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  await scrollToRow(app, 9_000);
  await waitFor(async () => (await drawn(app, 9_005)).top !== null, { what: "row 9,005 drawn" });
  await clickPoint(app, await rowColumnPoint(app, 9_005, 4, true));
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${offsetOf(9_005, 4)} && e.selectionEnd === ${offsetOf(9_005, 4)}`), { what: "the caret on row 9,005 at column 4" });
  await press(app, "Q");
  let expected = TEXT.slice(0, offsetOf(9_005, 4)) + "Q" + TEXT.slice(offsetOf(9_005, 4));
  await waitFor(async () => (await tabText(app)) === expected, { what: "the key typed on row 9,005" });
  const state = await held(app);
  assert.ok(state.first && state.first <= 9_005 && state.last >= 9_005, `the clicked row is held (${JSON.stringify(state)})`);

  await ctrl(app, KEY.end);
  await press(app, "W");
  expected += "W";
  await waitFor(async () => (await tabText(app)) === expected, { what: "the key typed at the end" });
  const last = await waitFor(async () => {
    const row = await drawn(app, ROWS + 1);
    return row.top !== null && row.expected !== null ? row : null;
  }, { what: "the last row drawn" });
  const box = await app.exec("const b = document.getElementById('editor').getBoundingClientRect(); return { top: b.top, bottom: b.bottom }");
  assert.ok(Math.abs(last.top - last.expected) < 1, `the last row lies where the text area has it (${last.top} against ${last.expected})`);
  assert.ok(last.top >= box.top && last.top < box.bottom, `the last row is in view (${last.top} in ${JSON.stringify(box)})`);
});

test("a scroll from one far place to another draws the rows there, though the text area's own scroll in its held rows is the same", async () => {
  const folders = makeUserFolders();
  const app = await openDocuments({ folders, args: [writeFile(folders, "far-to-far.js", TEXT)] });
  await editorReady(app);
  for (const row of [3_000, 6_000]) {
    await scrollToRow(app, row);
    const seen = await waitFor(async () => {
      const now = await drawn(app, row + 5);
      return now.top !== null && now.expected !== null && Math.abs(now.top - now.expected) < 1 ? now : null;
    }, { what: `row ${row + 5} drawn where the text area has it` });
    assert.ok(seen.numbered, `the gutter numbers the rows at ${row}`);
  }
});

test("rows made for views the user has left are unmade again, and come back drawn and numbered when the view returns", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "visits.js", TEXT);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const madeNumbers = () => app.exec("return document.querySelectorAll('#line-numbers .line-number').length");
  // Sixteen places far apart, each visited until its rows are drawn: without
  // unmaking, every visit would leave its few hundred rows made; the rows of
  // the last few places visited may stay.
  for (const row of [...Array.from({ length: 15 }, (_, i) => 750 * (i + 1)), 11_900]) {
    await scrollToRow(app, row);
    await waitFor(async () => (await drawn(app, row + 5)).top !== null, { what: `row ${row + 5} drawn` });
  }
  const made = await waitFor(async () => {
    const now = { rows: (await drawn(app, 11_905)).made, numbers: await madeNumbers() };
    return now.rows <= 2_600 && now.numbers <= 2_600 ? now : null;
  }, { what: "the rows of the places left unmade" }).catch(async () => ({ rows: (await drawn(app, 11_905)).made, numbers: await madeNumbers() }));
  assert.ok(made.rows <= 2_600 && made.numbers <= 2_600, `only the rows near the last few views stay made (${JSON.stringify(made)})`);

  // Back at a place left: its rows are drawn where the text area has them and numbered, and a click and a key land there.
  await scrollToRow(app, 4_500);
  const back = await waitFor(async () => {
    const row = await drawn(app, 4_505);
    return row.top !== null && row.expected !== null && Math.abs(row.top - row.expected) < 1 ? row : null;
  }, { what: "row 4,505 drawn where the text area has it" });
  assert.ok(back.numbered, "the gutter numbers the rows made again");
  await clickPoint(app, await rowColumnPoint(app, 4_505, 2, true));
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${offsetOf(4_505, 2)}`), { what: "the caret on row 4,505" });
  await press(app, "K");
  const expected = TEXT.slice(0, offsetOf(4_505, 2)) + "K" + TEXT.slice(offsetOf(4_505, 2));
  await waitFor(async () => (await tabText(app)) === expected, { what: "the key typed on row 4,505" });
  const edited = expected.split("\n")[4_504];
  await waitFor(() => app.exec(`return [...document.querySelectorAll('.highlight-layer-view[data-active="true"] .syntax-line')].some((e) => e.textContent === arguments[0])`, edited), { what: "the edited row drawn" });
});

test("a drag from a row near the top to a row far below selects across the held rows' edge, and cuts and undoes whole", async () => {
  const app = await openAtRow5("drag.js");
  const origin = await pageOrigin(app);
  const from = await rowColumnPoint(app, 5, 2);
  await pointerTo(origin, from.x, from.y);
  await xdotool("mousedown", "1");
  try {
    await pointerTo(origin, from.x + 8, from.y);
    // With the button held, the view is scrolled far past the rows the text area held.
    await scrollToRow(app, 2_000);
    await waitFor(async () => (await drawn(app, 2_005)).top !== null, { what: "row 2,005 drawn" });
    const to = await rowColumnPoint(app, 2_005, 6, true);
    await pointerTo(origin, to.x - 4, to.y);
    await pointerTo(origin, to.x, to.y);
  } finally {
    await xdotool("mouseup", "1");
  }
  const [start, end] = [offsetOf(5, 2), offsetOf(2_005, 6)];
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${start} && e.selectionEnd === ${end}`), { what: "rows 5 to 2,005 selected" });
  await ctrl(app, "x");
  await waitFor(async () => (await tabText(app)) === TEXT.slice(0, start) + TEXT.slice(end), { what: "the selection cut" });
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === TEXT, { what: "the cut undone" });
});

test("Shift+Page Down in the text area extends a selection page by page past the held rows' edge", async () => {
  const app = await openAtRow5("pages.js");
  // A selection of two rows is taken by the text area itself.
  await press(app, [KEY.shift], DOWN);
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return document.activeElement === e && e.selectionEnd === ${offsetOf(6, 2)}`), { what: "rows 5 and 6 selected in the text area" });
  const page = await app.exec("const e = document.getElementById('editor'); return Math.max(1, Math.floor(e.clientHeight / parseFloat(getComputedStyle(e).lineHeight)) - 1)");
  const presses = Math.ceil(1_000 / page);
  for (let i = 0; i < presses; i++) await press(app, [KEY.shift], PAGE_DOWN);
  const row = 6 + presses * page;
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${offsetOf(5, 2)} && e.selectionEnd === ${offsetOf(row, 2)}`), { what: `rows 5 to ${row} selected` });
  const view = await app.exec("const e = document.getElementById('editor'); return { top: e.scrollTop, height: e.clientHeight, pitch: parseFloat(getComputedStyle(e).lineHeight) }");
  assert.ok(view.top <= (row - 1) * view.pitch && (row - 1) * view.pitch < view.top + view.height, `the selection's end is in view (${JSON.stringify(view)}, row ${row})`);
});

test("a selection from row 10 to the end of many rows is cut and pasted whole, and undone", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "cut.js", TEXT);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const from = TEXT.split("\n").slice(0, 9).join("\n").length + 1;
  await clickRowColumn(app, 10, 0);
  await waitFor(() => app.exec(`return document.getElementById('editor').selectionStart === ${from}`), { what: "the caret at row 10" });
  await press(app, [KEY.ctrl, KEY.shift], KEY.end);
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${from} && e.selectionEnd === ${TEXT.length}`), { what: "rows 10 to the end selected" });
  await ctrl(app, "x");
  await waitFor(async () => (await tabText(app)) === TEXT.slice(0, from), { what: "the rows cut" });
  await ctrl(app, KEY.home);
  await ctrl(app, "v");
  await waitFor(async () => (await tabText(app)) === TEXT.slice(from) + TEXT.slice(0, from), { what: "the cut rows pasted whole at the start" });
  await ctrl(app, "z");
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === TEXT, { what: "the paste and the cut undone" });
});

test("switching between a light-mode tab and a tab of many rows keeps each text area's rows and each text", async () => {
  const folders = makeUserFolders();
  const large = writeFile(folders, "large.txt", "light mode row\n".repeat(260_000));
  const many = writeFile(folders, "many.js", TEXT);
  const dialogs = writeDialogScript(folders, { open: [[large], [many]] });
  const app = await openDocuments({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });
  await click(app, "#open-file");
  await waitFor(() => app.exec("return !document.getElementById('large-file-modal').hidden"), { what: "the large-file question" });
  await click(app, "#large-file-light");
  await waitFor(async () => (await strip(app)).length === 1, { timeoutMs: 60000, what: "the light-mode file open" });
  await click(app, "#open-file");
  await waitFor(async () => (await strip(app)).length === 2, { timeoutMs: 60000, what: "the file of many rows open" });
  await editorReady(app);
  let expected = TEXT;
  for (const [step, keys, edit] of [
    ["end", () => ctrl(app, KEY.end), (text) => text + "E"],
    ["start", () => ctrl(app, KEY.home), (text) => "E" + text],
  ]) {
    await clickTab(app, "large.txt");
    await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'true'"), { what: `light mode shown before the ${step}` });
    await clickTab(app, "many.js");
    await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lightweightMode === 'false'"), { what: `normal mode shown before the ${step}` });
    await editorReady(app);
    await clickRowColumn(app, 1, 1);
    await keys();
    await press(app, "E");
    expected = edit(expected);
    await waitFor(async () => (await tabText(app)) === expected, { what: `a key at the ${step} after the switch` });
    const state = await held(app);
    assert.ok(state.first && state.rows < 3_000 && state.range >= state.rowsHeight, `the text area holds a window of the rows (${JSON.stringify(state)})`);
  }
  await clickTab(app, "large.txt");
  await waitFor(async () => (await tabText(app)).length === "light mode row\n".length * 260_000, { what: "the light-mode text whole" });
});

test("the text area is as wide as a long row far from its held rows, also after switches away and back, and a text of the same length without it is not", async () => {
  const folders = makeUserFolders();
  const rows = Array.from({ length: 3_000 }, (_, i) => `let r${i} = ${i};`);
  rows[2_800] = `const far = "${"w".repeat(600)}";`;
  const wide = writeFile(folders, "wide.js", rows.join("\n"));
  // The same text with the long row broken into short ones: as long, held at the same window.
  const broken = rows.join("\n").replace(/w{20}/g, (run, at) => (at % 40 ? "\n" + run.slice(1) : run));
  assert.equal(broken.length, rows.join("\n").length);
  const narrow = writeFile(folders, "narrow.js", broken);
  const other = writeFile(folders, "other.js", rows.slice(0, 2_600).join("\n"));
  const app = await openDocuments({ folders, args: [wide, other, narrow] });
  const width = () => app.exec(`const e = document.getElementById('editor');
    return { width: e.scrollWidth, far: 600 * parseFloat(getComputedStyle(e).fontSize) * 0.5, held: Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(e).includes('w'.repeat(600)) };`);
  for (const name of ["wide.js", "other.js", "wide.js", "narrow.js", "wide.js", "narrow.js", "other.js", "wide.js"]) {
    await clickTab(app, name);
    await editorReady(app);
    if (name === "other.js") continue;
    const seen = await width();
    if (name === "narrow.js") {
      assert.ok(seen.width < seen.far / 2, `${name}: the text area's width ${seen.width} is not a long row's (${seen.far})`);
      continue;
    }
    assert.equal(seen.held, false, "the long row is not held (its rows are away from the caret)");
    assert.ok(seen.width > seen.far, `the text area's width ${seen.width} covers the long row (${seen.far} at half the font size a character)`);
  }
});

test("a file of a thousand rows is also held as a window and scrolls with its own bar, and a short file is held whole", async () => {
  const folders = makeUserFolders();
  const text = TEXT.split("\n").slice(0, 1_000).join("\n");
  const short = writeFile(folders, "short.js", "let a = 1;\nlet b = 2;\n");
  const app = await openDocuments({ folders, args: [writeFile(folders, "thousand.js", text), short] });
  await clickTab(app, "thousand.js");
  await editorReady(app);
  let state = await held(app);
  assert.ok(state.first === 1 && state.rows <= 700 && state.range >= state.rowsHeight, `the rows at the top held, the range the document's (${JSON.stringify(state)})`);
  const bar = () => app.exec(`const bar = document.querySelector('.editor-window-scrollbar');
    return { shown: !bar.hidden, range: bar.scrollHeight - bar.clientHeight, own: getComputedStyle(document.getElementById('editor')).overflowY };`);
  const thousand = await bar();
  assert.ok(thousand.shown && thousand.range > 0 && thousand.own === "hidden", `the bar scrolls the document, the text area's own scroll hidden (${JSON.stringify(thousand)})`);

  // The bar scrolls to the end: the rows there are held and drawn where the text area has them.
  await app.exec(`const bar = document.querySelector('.editor-window-scrollbar'); bar.scrollTop = bar.scrollHeight; return true`);
  await waitFor(async () => (await held(app)).last === 1_000, { what: "the last rows held" });
  // The layers follow the scroll in the next frame: wait for them to settle there.
  let last = null;
  await waitFor(async () => {
    last = await drawn(app, 990);
    return last.top !== null && last.expected !== null && Math.abs(last.top - last.expected) < 1;
  }, { what: "row 990 drawn where the text area has it" }).catch(() => {});
  assert.ok(last && last.expected !== null && Math.abs(last.top - last.expected) < 1, `row 990 lies where the text area has it (${last?.top} against ${last?.expected})`);

  await clickTab(app, "short.js");
  await editorReady(app);
  state = await held(app);
  assert.equal(state.rows, 3, "the short file is held whole");
  assert.ok((await bar()).range <= 0, "and its bar has nothing to scroll");
  await ctrl(app, KEY.end);
  await press(app, "X");
  await waitFor(async () => (await tabText(app)) === "let a = 1;\nlet b = 2;\nX", { what: "a key at the end of the short file" });
});
