// The text area and every layer drawn over it lay their rows out alike in
// the real web view: the same pitch at every font scale and line height,
// the same glyph pixels at the top, the middle and the end of a long file,
// the caret-line editor over the caret's row, and clicks landing on the
// row the user sees.
import test from "node:test";
import assert from "node:assert/strict";
import { makeUserFolders, sleep, waitFor } from "./harness.mjs";
import { clickPoint, ctrl, editorReady, KEY, openDocuments, press, writeFile } from "./documents-support.mjs";

const ROWS = 10_000;

function mixedRows(count) {
  const rows = [];
  for (let i = 1; i <= count; i++) {
    rows.push(i % 3 === 0 ? `Row **bold ${i}** and *em* 日本語テキスト\tx\ty` : i % 3 === 1 ? `- [link](http://x/${i}) \`code\` 中文 ${i}` : `# Heading ${i} with\ttabs\tand ｆｕｌｌ width`);
  }
  return rows.join("\n");
}

async function openLong(name, text) {
  const folders = makeUserFolders();
  const app = await openDocuments({ folders, args: [writeFile(folders, name, text)] });
  await editorReady(app);
  return app;
}

/// Waits for the frames after a change of view settings or scroll position.
async function frames(app, count = 3) {
  await app.execAsync(`const done = arguments[0]; let n = ${count}; const step = () => (--n <= 0 ? done(true) : requestAnimationFrame(step)); requestAnimationFrame(step);`);
}

/// Clicks a view-control button until its label shows the wanted value.
async function stepSetting(app, label, decrease, increase, wanted) {
  for (let i = 0; i < 60; i++) {
    const shown = await app.exec(`return document.getElementById('${label}').textContent`);
    const value = parseFloat(shown);
    if (Math.abs(value - wanted) < 1e-6) return;
    await app.exec(`document.getElementById('${value > wanted ? decrease : increase}').click()`);
  }
  throw new Error(`${label} never reached ${wanted}`);
}

/// Where the text area, the highlight layer and the gutter put the last row,
/// in the text's own coordinates.
function lastRowTops(app) {
  return app.exec(`
    const editor = document.getElementById('editor');
    const style = getComputedStyle(editor);
    const rows = editor.value.split('\\n').length;
    const padding = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom);
    const pitch = (editor.scrollHeight - padding) / rows;
    const layer = document.getElementById('highlight-layer');
    const spans = layer.querySelectorAll('.syntax-line');
    const numbers = document.querySelectorAll('#line-numbers .line-number');
    const layerTop = layer.getBoundingClientRect().top;
    const gutter = document.getElementById('line-numbers');
    const gutterTop = gutter.getBoundingClientRect().top + gutter.scrollTop;
    return {
      pitch,
      textArea: parseFloat(style.paddingTop) + (rows - 1) * pitch,
      layer: spans[spans.length - 1].getBoundingClientRect().top - layerTop,
      gutter: numbers[numbers.length - 1].getBoundingClientRect().top - gutterTop,
      lineHeight: style.lineHeight,
    };`);
}

test("every layer keeps the text area's row pitch at every font scale and line height", async () => {
  const app = await openLong("pitch.md", mixedRows(2_000));
  await app.exec("document.getElementById('editor').blur()");
  const cases = [];
  for (const scale of [50, 85, 100, 105, 110, 135, 150, 200]) cases.push([scale, 1.65]);
  for (const lineHeight of [1.1, 1.35, 2.4]) cases.push([105, lineHeight]);
  for (const [scale, lineHeight] of cases) {
    await stepSetting(app, "font-scale-label", "font-decrease", "font-increase", scale);
    await stepSetting(app, "line-height-label", "line-height-decrease", "line-height-increase", lineHeight);
    await waitFor(() => app.exec("return document.getElementById('editor-render-loader').dataset.visible !== 'true'"), { what: "the render" });
    await sleep(150);
    await frames(app);
    const tops = await lastRowTops(app);
    const where = `${scale} % at ${lineHeight}: ${JSON.stringify(tops)}`;
    assert.ok(Math.abs(tops.layer - tops.textArea) < 1, `highlight layer drifts from the text area, ${where}`);
    assert.ok(Math.abs(tops.gutter - tops.textArea) < 1, `gutter drifts from the text area, ${where}`);
  }
});

const ISOLATE = `
  #line-number-stack, #line-highlight-layer, #editing-line-layer, #input-line-editor, #input-line-selection-surface,
  #input-line-whitespace-layer, #minimap, #minimap-open, #editor-horizontal-scrollbar, .indent-guide-layer { visibility: hidden !important; }
  .editor-area, .editor-pane { background: #fff !important; }
  .whitespace-marker { background: none !important; }
  #editor { caret-color: transparent !important; }
  #highlight-layer, #highlight-layer * { color: #000 !important; -webkit-text-fill-color: #000 !important; text-decoration: none !important; outline: none !important; background: none !important; box-shadow: none !important; }
`;
const TEXT_ONLY = `#highlight-layer { visibility: hidden !important; } #editor { -webkit-text-fill-color: #000 !important; color: #000 !important; }`;

/// Pixels of the editor's box in a screenshot of the window that differ at
/// full contrast between two screenshots; glyph edges may shade a little
/// differently, a glyph a pixel out of place does not.
function compareShots(app, first, second, clip) {
  return app.execAsync(`
    const [a, b, clip, done] = arguments;
    const load = async (data) => createImageBitmap(await (await fetch('data:image/png;base64,' + data)).blob());
    const pixels = (bitmap) => {
      const canvas = document.createElement('canvas');
      canvas.width = clip.width;
      canvas.height = clip.height;
      const context = canvas.getContext('2d');
      context.drawImage(bitmap, clip.x, clip.y, clip.width, clip.height, 0, 0, clip.width, clip.height);
      return context.getImageData(0, 0, clip.width, clip.height).data;
    };
    Promise.all([load(a), load(b)]).then(([x, y]) => {
      const p = pixels(x);
      const q = pixels(y);
      let ink = 0;
      let different = 0;
      const rows = new Set();
      for (let i = 0; i < p.length; i += 4) {
        if (p[i] < 128) ink++;
        if (Math.abs(p[i] - q[i]) > 128 || Math.abs(p[i + 1] - q[i + 1]) > 128 || Math.abs(p[i + 2] - q[i + 2]) > 128) {
          different++;
          rows.add(Math.floor(i / 4 / clip.width));
        }
      }
      done({ ink, different, rows: [...rows].slice(0, 20) });
    }, (error) => done({ error: String(error) }));`, first, second, clip);
}

test("the text area's own glyphs and the highlight layer's match at the first, a middle and the last row", async () => {
  const app = await openLong("align.md", mixedRows(ROWS));
  await app.exec("document.getElementById('editor').blur()");
  for (const scale of [100, 105]) {
    await stepSetting(app, "font-scale-label", "font-decrease", "font-increase", scale);
    for (const place of ["first", "middle", "last"]) {
      await app.exec(`
        const editor = document.getElementById('editor');
        const style = getComputedStyle(editor);
        const pitch = parseFloat(style.lineHeight);
        const place = arguments[0];
        editor.scrollTop = place === 'first' ? 0 : place === 'middle' ? parseFloat(style.paddingTop) + ${ROWS / 2} * pitch : editor.scrollHeight;
        editor.dispatchEvent(new Event('scroll'));`, place);
      await sleep(250);
      await frames(app);
      const clip = await app.exec(`const box = document.getElementById('editor').getBoundingClientRect();
        return { x: Math.round(box.left), y: Math.round(box.top), width: Math.round(box.width) - 20, height: Math.round(box.height) - 14 };`);
      await app.exec("const s = document.createElement('style'); s.id = 'isolate'; s.textContent = arguments[0]; document.head.append(s);", ISOLATE);
      await frames(app);
      const layer = await app.session.takeScreenshot();
      await app.exec("const s = document.createElement('style'); s.id = 'text-only'; s.textContent = arguments[0]; document.head.append(s);", TEXT_ONLY);
      await frames(app);
      const area = await app.session.takeScreenshot();
      await app.exec("document.getElementById('isolate').remove(); document.getElementById('text-only').remove();");
      const result = await compareShots(app, layer, area, clip);
      assert.equal(result.error, undefined, result.error);
      assert.ok(result.ink > 2000, `the screenshots hold text at ${scale} %, ${place} (${result.ink} dark pixels)`);
      assert.equal(result.different, 0, `pixels differ at ${scale} %, ${place}, on screen rows ${result.rows.join(",")}`);
    }
  }
});

/// The centre of a row (and a column) as the highlight layer draws it.
function rowPoint(app, row, column = 3) {
  return app.exec(`
    const span = document.querySelectorAll('#highlight-layer .syntax-line')[arguments[0] - 1];
    const box = span.getBoundingClientRect();
    const style = getComputedStyle(document.getElementById('editor'));
    const canvas = document.createElement('canvas').getContext('2d');
    canvas.font = style.fontWeight + ' ' + style.fontSize + ' ' + style.fontFamily;
    return { x: Math.round(box.left + parseFloat(style.paddingLeft) + arguments[1] * canvas.measureText('0').width + 1), y: Math.round(box.top + box.height / 2) };`, row, column);
}

/// The row of the caret as the text area and the caret-line editor hold it,
/// and where the caret-line editor lies against the highlight layer's row.
function caretPlace(app) {
  return app.exec(`
    const editor = document.getElementById('editor');
    const line = document.getElementById('input-line-editor');
    const focused = document.activeElement === line;
    const value = editor.value;
    const rowOf = (offset) => value.slice(0, offset).split('\\n').length;
    const spans = document.querySelectorAll('#highlight-layer .syntax-line');
    const lineBox = line.getBoundingClientRect();
    const onRow = focused ? [...spans].findIndex((span) => Math.abs(span.getBoundingClientRect().top - lineBox.top) < 1) + 1 : 0;
    return { focused, lineValue: line.value, position: getComputedStyle(line).position, onRow, textAreaRow: rowOf(editor.selectionStart) };`);
}

test("a click lands on the row drawn under the pointer, with the caret-line editor over it after a scroll", async () => {
  const text = Array.from({ length: 600 }, (_, i) => `def row_${i + 1}(value):  # row ${i + 1}`).join("\n");
  const app = await openLong("rows.py", text);
  await app.exec("const e = document.getElementById('editor'); e.scrollTop = 170 * parseFloat(getComputedStyle(e).lineHeight); e.dispatchEvent(new Event('scroll'));");
  await sleep(200);
  await frames(app);
  await clickPoint(app, await rowPoint(app, 180));
  await waitFor(async () => (await caretPlace(app)).focused, { what: "the caret-line editor" });
  let place = await caretPlace(app);
  assert.equal(place.position, "absolute");
  assert.equal(place.lineValue, "def row_180(value):  # row 180");
  assert.equal(place.onRow, 180, "the caret-line editor lies over row 180");

  await app.exec("const e = document.getElementById('editor'); e.scrollTop += 7 * parseFloat(getComputedStyle(e).lineHeight); e.dispatchEvent(new Event('scroll'));");
  await sleep(150);
  await frames(app);
  place = await caretPlace(app);
  assert.equal(place.onRow, 180, "after a scroll the caret-line editor still lies over row 180");

  // The wrap mode leaves the caret to the text area: the engine's own hit
  // test must land on the row the layers draw under the pointer.
  await app.exec("const select = document.getElementById('line-wrap-select'); select.value = 'wrap'; select.dispatchEvent(new Event('change', { bubbles: true }));");
  await waitFor(() => app.exec("return document.querySelector('.editor-area').dataset.lineWrap === 'true'"), { what: "the wrap mode" });
  await sleep(300);
  await frames(app);
  await clickPoint(app, await rowPoint(app, 190));
  await waitFor(async () => (await caretPlace(app)).textAreaRow === 190, { timeoutMs: 3000, what: "the text area's caret on row 190" });
});

test("Ctrl+End of a long file brings its last row into view", async () => {
  const text = Array.from({ length: 12_895 }, (_, i) => `#define VALUE_${i + 1} (${i + 1} << 2) /* ${i + 1} */`).join("\n");
  const app = await openLong("big.h", text);
  await clickPoint(app, await rowPoint(app, 2));
  await waitFor(async () => (await caretPlace(app)).focused, { what: "the caret-line editor" });
  await ctrl(app, KEY.end);
  await sleep(300);
  await frames(app);
  const seen = await app.exec(`
    const pane = document.querySelector('.editor-pane').getBoundingClientRect();
    const spans = document.querySelectorAll('#highlight-layer .syntax-line');
    const last = spans[spans.length - 1].getBoundingClientRect();
    return { top: last.top, bottom: last.bottom, paneTop: pane.top, paneBottom: pane.bottom, line: document.getElementById('input-line-editor').value };`);
  assert.equal(seen.line, "#define VALUE_12895 (12895 << 2) /* 12895 */");
  assert.ok(seen.top >= seen.paneTop && seen.bottom <= seen.paneBottom, `the last row is on screen: ${JSON.stringify(seen)}`);
});

test("Left and Right step over a letter with its accent and an emoji with its modifier", async () => {
  const row = "ae\u0301b\u{1F44D}\u{1F3FD}c";
  const app = await openLong("marks.txt", `${row}\nnext\n`);
  await clickPoint(app, await rowPoint(app, 1, 0));
  await waitFor(async () => (await caretPlace(app)).focused, { what: "the caret-line editor" });
  await press(app, KEY.home);
  const caret = () => app.exec("return document.getElementById('input-line-editor').selectionStart");
  const seen = [];
  for (let i = 0; i < 5; i++) {
    await press(app, KEY.right);
    seen.push(await caret());
  }
  assert.deepEqual(seen, [1, 3, 4, 8, 9]);
  const back = [];
  for (let i = 0; i < 3; i++) {
    await press(app, "\uE012");
    back.push(await caret());
  }
  assert.deepEqual(back, [8, 4, 3]);
});
