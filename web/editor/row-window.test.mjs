import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { windowAround: windowOfRows, rowsWellInside, toWindowOffset, insideWindow } = await load("row-window.ts");
const { rowIndex } = await load("rows.ts");
const windowAround = (text, ...rest) => windowOfRows(rowIndex(text), ...rest);

const rowsText = (count) => Array.from({ length: count }, (_, i) => `r${i + 1}`).join("\n");

test("a window is whole rows around the row asked for, kept inside the document", () => {
  const text = rowsText(100);
  const cases = [
    // row, size, first and last row
    [50, 10, 45, 54],
    [1, 10, 1, 10],
    [3, 10, 1, 10],
    [100, 10, 91, 100],
    [98, 10, 91, 100],
    [50, 1000, 1, 100],
  ];
  for (const [row, size, first, last] of cases) {
    const win = windowAround(text, row, row, size);
    assert.deepEqual([win.firstRow, win.lastRow, win.rows], [first, last, 100], `row ${row}, size ${size}`);
    // It holds exactly its rows: no line break at either edge.
    const shown = text.slice(win.start, win.end);
    assert.equal(shown.split("\n")[0], `r${first}`);
    assert.equal(shown.split("\n").at(-1), `r${last}`);
    assert.equal(shown.split("\n").length, last - first + 1);
  }
});

test("a window never splits a character outside the Basic Multilingual Plane", () => {
  const text = "😀a\n😀b\n😀c\n😀d";
  const win = windowAround(text, 2, 3, 2);
  assert.equal(text.slice(win.start, win.end), "😀b\n😀c");
  assert.equal(toWindowOffset(win, 0), 0, "offsets before the window clamp to its start");
  assert.equal(toWindowOffset(win, text.length), win.end - win.start, "and after it to its end");
  assert.equal(insideWindow(win, win.end), true, "the window's end is inside (the caret after its last row)");
  assert.equal(insideWindow(win, win.end + 1), false);
});

test("rows near an edge that another row lies beyond are not well inside; the document's own edges are", () => {
  const text = rowsText(10_000);
  const middle = windowAround(text, 5_000, 5_000, 1_200);
  assert.equal(rowsWellInside(middle, 5_000, 5_040), true);
  assert.equal(rowsWellInside(middle, middle.firstRow + 10, middle.firstRow + 50), false, "near the top edge");
  assert.equal(rowsWellInside(middle, middle.lastRow - 50, middle.lastRow - 10), false, "near the bottom edge");
  assert.equal(rowsWellInside(middle, 1, 40), false, "outside");
  const top = windowAround(text, 1, 1, 1_200);
  assert.equal(rowsWellInside(top, 1, 40), true, "the document's first rows at the top window");
  const bottom = windowAround(text, 10_000, 10_000, 1_200);
  assert.equal(rowsWellInside(bottom, 9_960, 10_000), true, "and its last rows at the bottom one");
});
