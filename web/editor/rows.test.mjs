import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const rows = await load("rows.ts");

test("row of an offset and row bounds", () => {
  const text = "ab\n\ncd\n";
  const cases = [
    // offset, row, line range
    [0, 1, [0, 2]],
    [2, 1, [0, 2]],
    [3, 2, [3, 3]],
    [4, 3, [4, 6]],
    [7, 4, [7, 7]],
    [99, 4, [7, 7]],
    [-5, 1, [0, 2]],
  ];
  for (const [offset, row, [start, end]] of cases) {
    assert.equal(rows.rowOfOffset(text, offset), row, `row of ${offset}`);
    assert.deepEqual(rows.lineRangeAt(text, offset), { start, end }, `line range of ${offset}`);
  }
  assert.equal(rows.rowCount(""), 1);
  assert.equal(rows.rowCount(text), 4);
  assert.equal(rows.rowStartOffset(text, 9), text.length, "past the last row gives the length");
});

test("comparing texts finds the rows touched", () => {
  const cases = [
    // before, after, start row, inserted, removed
    ["a\nb\nc", "a\nb\nc", null],
    ["a\nb\nc", "a\nbX\nc", [2, 1, 1]],
    ["a\nb\nc", "a\nb\n\nc", [3, 2, 1]],
    ["a\nb\nc", "a\nc", [2, 1, 2]],
    ["x", "1\n2\n3\nx", [1, 4, 1]],
    ["1\n2\n3\n4", "1\n4", [2, 1, 3]],
  ];
  for (const [before, after, expected] of cases) {
    const change = rows.compareRows(before, after);
    if (expected === null) assert.equal(change, null);
    else assert.deepEqual([change.startRow, change.insertedRows, change.removedRows], expected, `${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
  }
});

test("the split of a text made from the previous split and an edit matches a fresh split", () => {
  const fresh = (text) => {
    const starts = [0];
    for (let i = 0; i < text.length; i++) if (text[i] === "\n") starts.push(i + 1);
    return starts;
  };
  let seed = 7;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const pieces = ["", "x", "\n", "ab\ncd", "\n\n", "long row text"];
  let text = "one\ntwo\n\nthree\nfour";
  for (let round = 0; round < 300; round++) {
    const a = random(text.length + 1);
    const b = Math.min(text.length, a + random(6));
    const insertedText = pieces[random(pieces.length)];
    const after = text.slice(0, a) + insertedText + text.slice(b);
    rows.seedRowIndex(text, after, { beforeStart: a, beforeEnd: b, insertedText });
    assert.deepEqual([...rows.rowIndex(after).starts], fresh(after), `edit ${a}..${b} with ${JSON.stringify(insertedText)} of ${JSON.stringify(text)}`);
    text = after;
  }
});
