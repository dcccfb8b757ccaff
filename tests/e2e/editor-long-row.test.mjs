// A minified file in the real application: a row far longer than the view is
// drawn and edited through a slice of itself, and everything the user does
// still acts on the whole row.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import { makeUserFolders, waitFor } from "./harness.mjs";
import { clickPoint, ctrl, editorReady, KEY, openDocuments, press, strip, writeFile } from "./documents-support.mjs";

// A tab near the start moves every later character by whole tab stops.
const ROW = "\t" + Array.from({ length: 30_000 }, (_, i) => `v${i}=${i % 97};`).join("");
const SOURCE = ROW + "\nend();\n";

// The text area catches up with typed keys once typing pauses.
const tabText = (app) => app.exec("return document.getElementById('editor').value");

/// What the layers hold of row 1 and where the glyph at a row offset is drawn
/// in the highlight layer, in the editing-line layer, and where it belongs.
function rowState(app, offset) {
  return app.exec(`
    const offset = arguments[0];
    const editor = document.getElementById('editor');
    const style = getComputedStyle(editor);
    const canvas = document.createElement('canvas').getContext('2d');
    canvas.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    const cell = canvas.measureText('0').width + (parseFloat(style.letterSpacing) || 0);
    const row = document.querySelector('.highlight-layer-view[data-active="true"] .syntax-line');
    const input = document.getElementById('input-line-editor');
    const layer = document.getElementById('editing-line-layer');
    const glyphX = (element) => {
      const gap = element.querySelector(':scope > .row-slice-gap');
      let left = offset - (gap ? Number(gap.dataset.from) : 0);
      if (left < 0) return null;
      const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (left < node.data.length) {
          const range = document.createRange();
          range.setStart(node, left);
          range.setEnd(node, left + 1);
          return range.getBoundingClientRect().left;
        }
        left -= node.data.length;
      }
      return null;
    };
    // Cells before the offset: the leading tab is one tab stop (4 cells).
    const cells = offset === 0 ? 0 : 4 + offset - 1;
    const scrollLeft = Number(document.getElementById('editor-horizontal-scrollbar').scrollLeft);
    const held = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(editor);
    return {
      textAreaChars: held.length,
      highlightChars: row.textContent.length,
      inputChars: input.value.length,
      layerChars: layer.hidden ? -1 : layer.textContent.length,
      focus: document.activeElement ? document.activeElement.id : '',
      highlightX: glyphX(row),
      layerX: layer.hidden ? null : glyphX(layer),
      expectedX: editor.getBoundingClientRect().left + parseFloat(style.paddingLeft) + cells * cell - scrollLeft,
    };`, offset);
}

test("a very long row is drawn and edited in slices, and saved whole", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "bundle.min.js", SOURCE);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  let state = await rowState(app, 0);
  assert.ok(state.highlightChars < 10_000, `the highlight layer holds a slice of the row (${state.highlightChars} of ${ROW.length})`);
  assert.ok(state.textAreaChars < 10_000, `the text area holds a slice of the row (${state.textAreaChars} of ${ROW.length})`);

  // End goes to the row's end: the view follows and the slices move with it.
  await app.exec("document.getElementById('editor').focus(); document.getElementById('editor').setSelectionRange(3, 3); document.getElementById('editor').dispatchEvent(new Event('select')); return true");
  await waitFor(async () => (await rowState(app, 0)).focus === "input-line-editor", { what: "the caret-line editor" });
  await press(app, KEY.end);
  await press(app, ..."XY");
  let expected = ROW + "XY" + "\nend();\n";
  await waitFor(async () => (await tabText(app)) === expected, { what: "the keys typed at the row's end" });
  const end = ROW.length + 2;
  await waitFor(async () => (await rowState(app, end - 3)).highlightX !== null, { what: "the row's end drawn" });
  state = await rowState(app, end - 3);
  assert.ok(state.inputChars < 10_000 && state.layerChars < 10_000, `the caret-line editor holds a slice (${state.inputChars}, ${state.layerChars})`);
  for (const [name, x] of [["highlight layer", state.highlightX], ["editing-line layer", state.layerX]]) {
    assert.ok(x !== null && Math.abs(x - state.expectedX) < 1, `the ${name} draws the glyph where it belongs (${x} against ${state.expectedX})`);
  }

  // Left past the slice's edge: the caret keeps going through the row.
  const heldStart = end - state.inputChars;
  await app.exec("const input = document.getElementById('input-line-editor'); input.setSelectionRange(5, 5); return true");
  await press(app, ...Array.from({ length: 12 }, () => "\uE012"));
  await press(app, "Q");
  const at = heldStart + 5 - 12;
  expected = expected.slice(0, at) + "Q" + expected.slice(at);
  await waitFor(async () => (await tabText(app)) === expected, { what: "a key typed past the held slice's start" });

  // A click lands on the character under the pointer.
  const target = at + 40;
  state = await rowState(app, target);
  const y = await app.exec("const e = document.getElementById('editor'); const s = getComputedStyle(e); return e.getBoundingClientRect().top + parseFloat(s.paddingTop) + parseFloat(s.lineHeight) / 2");
  await clickPoint(app, { x: Math.round(state.expectedX + 1), y: Math.round(y) });
  await press(app, "K");
  expected = expected.slice(0, target) + "K" + expected.slice(target);
  await waitFor(async () => (await tabText(app)) === expected, { what: "a key typed where the click landed" });

  // Home, Backspace-free edits at the start, and the save writes the whole row.
  await press(app, KEY.home);
  await press(app, "Z");
  expected = "Z" + expected;
  await waitFor(async () => (await tabText(app)) === expected, { what: "a key typed at the row's start" });
  await ctrl(app, "s");
  await waitFor(async () => !(await strip(app))[0].dirty, { what: "saved" });
  assert.equal(fs.readFileSync(file, "utf8"), expected, "the file holds the whole edited row");
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === expected.slice(1), { what: "undone" });
});

test("a selection across a very long row is cut and pasted whole, and select all copies every character", async () => {
  const folders = makeUserFolders();
  const text = "short\n" + ROW + "\nlast\n";
  const file = writeFile(folders, "joined.min.js", text);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const from = 2;
  const to = text.length - 3;
  await app.exec(`const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(${from}, ${to}); e.dispatchEvent(new Event('select')); return true`);
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === ${from} && e.selectionEnd === ${to}`), { what: "the selection across the row" });
  await ctrl(app, "x");
  let expected = text.slice(0, from) + text.slice(to);
  await waitFor(async () => (await tabText(app)) === expected, { what: "the selection cut" });
  await ctrl(app, KEY.end);
  await ctrl(app, "v");
  expected += text.slice(from, to);
  await waitFor(async () => (await tabText(app)) === expected, { what: "the cut text pasted whole at the end" });
  await ctrl(app, "z");
  await ctrl(app, "z");
  await waitFor(async () => (await tabText(app)) === text, { what: "the paste and the cut undone" });
  await ctrl(app, "y");
  await ctrl(app, "y");
  await waitFor(async () => (await tabText(app)) === expected, { what: "both redone" });

  await ctrl(app, "a");
  await ctrl(app, "c");
  await ctrl(app, KEY.end);
  await ctrl(app, "v");
  await waitFor(async () => (await tabText(app)) === expected + expected, { what: "every character copied" });
});

test("a selection of a whole long row keeps its anchor when Shift moves its focus", async () => {
  const folders = makeUserFolders();
  const file = writeFile(folders, "one-row.min.js", ROW);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(ROW_END, ROW_END); e.dispatchEvent(new Event('select')); return true".replace(/ROW_END/g, String(ROW.length)));
  await ctrl(app, "a");
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === 0 && e.selectionEnd === ${ROW.length}`), { what: "the whole row selected" });
  await press(app, [KEY.shift], "\uE012");
  await waitFor(() => app.exec(`const e = document.getElementById('editor'); return e.selectionStart === 0 && e.selectionEnd === ${ROW.length - 1}`), { what: "the focus one character back, the anchor kept" });
  await press(app, "Z");
  await waitFor(async () => (await tabText(app)) === "Z" + ROW.slice(-1), { what: "the selection replaced" });
});

test("several carets in a very long row take keys at every caret", async () => {
  const folders = makeUserFolders();
  const row = "alpha beta ".repeat(3_000);
  const file = writeFile(folders, "words.min.txt", row);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const at = row.indexOf("beta", 20_000) + 1;
  await app.exec(`const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(${at}, ${at}); e.dispatchEvent(new Event('select')); return true`);
  await waitFor(async () => (await rowState(app, 0)).focus === "input-line-editor", { what: "the caret-line editor" });
  await ctrl(app, "d");
  await ctrl(app, "d");
  await press(app, "Z");
  const first = at - 1;
  const second = row.indexOf("beta", first + 4);
  let expected = row.slice(0, first) + "Z" + row.slice(first + 4, second) + "Z" + row.slice(second + 4);
  await waitFor(async () => (await tabText(app)) === expected, { what: "both words replaced" });
  await press(app, "\uE012", "Y");
  expected = row.slice(0, first) + "YZ" + row.slice(first + 4, second) + "YZ" + row.slice(second + 4);
  await waitFor(async () => (await tabText(app)) === expected, { what: "Left and a key at both carets" });
});

test("the wrap mode holds a long row whole in the text area, and the scroll mode cuts it again", async () => {
  const folders = makeUserFolders();
  const row = ROW.slice(0, 30_000);
  const file = writeFile(folders, "wrapped.min.js", row);
  const app = await openDocuments({ folders, args: [file] });
  await editorReady(app);
  const held = () => app.exec("return Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').get.call(document.getElementById('editor')).length");
  const wrap = (mode) => app.exec(`const select = document.getElementById('line-wrap-select'); select.value = '${mode}'; select.dispatchEvent(new Event('change', { bubbles: true })); return true`);
  assert.ok((await held()) < 10_000, "cut in the scroll mode");
  await wrap("wrap");
  await waitFor(async () => (await held()) === row.length, { what: "the whole row held in the wrap mode" });
  await app.exec("document.getElementById('editor').focus(); return true");
  await ctrl(app, KEY.end);
  await press(app, "W");
  await waitFor(async () => (await tabText(app)) === row + "W", { what: "a key at the end in the wrap mode" });
  await wrap("scroll");
  await waitFor(async () => (await held()) < 10_000, { what: "cut again in the scroll mode" });
  await ctrl(app, KEY.end);
  await press(app, "V");
  await waitFor(async () => (await tabText(app)) === row + "WV", { what: "a key at the end in the scroll mode" });
});
