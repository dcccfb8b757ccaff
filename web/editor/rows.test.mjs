import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const rows = await load("rows.ts");

/// The row starts of a text, found character by character.
const fresh = (text) => {
  const starts = [0];
  for (let i = 0; i < text.length; i++) if (text[i] === "\n") starts.push(i + 1);
  return starts;
};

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

test("a split carried across edits within rows answers like a fresh one, and the split before each edit stays right", () => {
  // Reads every row through the row functions only, which leave a carried split unmade.
  const check = (text, label) => {
    const starts = fresh(text);
    assert.equal(rows.rowCount(text), starts.length, `${label}: row count`);
    for (let row = 1; row <= starts.length; row++) {
      assert.equal(rows.rowStartOffset(text, row), starts[row - 1], `${label}: start of row ${row}`);
      assert.equal(rows.rowEndOffset(text, row), row < starts.length ? starts[row] - 1 : text.length, `${label}: end of row ${row}`);
    }
    for (let offset = 0; offset <= text.length; offset++) {
      let row = 1;
      while (row < starts.length && starts[row] <= offset) row++;
      assert.equal(rows.rowOfOffset(text, offset), row, `${label}: row of ${offset}`);
    }
  };
  let seed = 11;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  let text = "alpha\nbeta\n\ngamma delta\nepsilon\nzeta";
  // Mostly typing and deleting inside one row, now and then in another row or across a break.
  for (let round = 0; round < 400; round++) {
    const starts = fresh(text);
    const row = round % 40 < 30 ? 4 : 1 + random(starts.length);
    const rowStart = starts[row - 1];
    const rowEnd = row < starts.length ? starts[row] - 1 : text.length;
    const kind = random(10);
    let a = rowStart + random(rowEnd - rowStart + 1);
    let b = a;
    let insertedText = "x";
    if (kind < 3 && a > rowStart) [a, insertedText] = [a - 1, ""];
    else if (kind === 3) [b, insertedText] = [Math.min(text.length, a + 3), ""];
    else if (kind === 4) insertedText = "\n";
    else if (kind === 5) insertedText = "yz";
    const after = text.slice(0, a) + insertedText + text.slice(b);
    rows.seedRowIndex(text, after, { beforeStart: a, beforeEnd: b, insertedText });
    // Now and then the whole array is read first, as the row layers do; the split before must not move with it.
    if (round % 7 === 0) assert.deepEqual([...rows.rowIndex(after).starts], fresh(after), `round ${round}: whole split`);
    check(after, `round ${round}: after`);
    check(text, `round ${round}: before`);
    text = after;
  }
});

test("an edit that does not fit its change leaves the split to a fresh scan", () => {
  const before = "ab\ncd\nef";
  const after = "ab\ncXd\nef";
  // Claims "Y" was inserted where "X" was.
  rows.seedRowIndex(before, after, { beforeStart: 4, beforeEnd: 4, insertedText: "Y" });
  assert.deepEqual([...rows.rowIndex(after).starts], [0, 3, 7]);
  // Claims a break was inserted: a carried split would have four rows.
  const broken = "ab\ncd\nefg";
  rows.seedRowIndex(before, broken, { beforeStart: 8, beforeEnd: 8, insertedText: "\n" });
  assert.equal(rows.rowCount(broken), 3);
});

test("seeding again with the same change finds the split it carried; once another text of that length is split, the change no longer stands for it", () => {
  const before = "a\nb\nc";
  const after = "a\nxb\nc";
  const change = { beforeStart: 2, beforeEnd: 2, insertedText: "x" };
  const carried = rows.seedRowIndex(before, after, change);
  assert.equal(carried.text, after);
  assert.deepEqual([...carried.starts], [0, 2, 5]);
  assert.equal(rows.seedRowIndex(before, after, change), carried);
  const other = "q\nq\nqq";
  assert.deepEqual([...rows.rowIndex(other).starts], [0, 2, 4]);
  const again = rows.seedRowIndex(before, after, change);
  assert.equal(again.text, after);
  assert.deepEqual([...again.starts], [0, 2, 5]);
  assert.deepEqual([again.rowOf(3), again.rowStart(2), again.rowEnd(2), again.count], [2, 2, 4, 3]);
});

test("a split of many rows carried across edits that add and remove rows answers like a fresh one, the splits before them unchanged", () => {
  let seed = 5;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const pieces = ["\n", "a\nb", "\n\n\n", "", "x", "\n".repeat(300)];
  let text = Array.from({ length: 2000 }, (_, i) => `row ${i}`).join("\n");
  let split = rows.rowIndex(text);
  const kept = [];
  for (let round = 0; round < 120; round++) {
    const a = random(text.length + 1);
    const b = Math.min(text.length, a + (random(4) === 0 ? random(3000) : random(8)));
    const insertedText = pieces[random(pieces.length)];
    const after = text.slice(0, a) + insertedText + text.slice(b);
    split = rows.carryRowIndex(split, after, { beforeStart: a, beforeEnd: b, insertedText });
    const starts = fresh(after);
    assert.equal(split.count, starts.length, `round ${round}: row count`);
    for (let k = 0; k < 30; k++) {
      const row = 1 + random(starts.length);
      assert.equal(split.rowStart(row), starts[row - 1], `round ${round}: start of row ${row}`);
      const offset = random(after.length + 1);
      assert.equal(split.rowOf(offset), starts.filter((start) => start <= offset).length, `round ${round}: row of ${offset}`);
    }
    if (round % 10 === 0) kept.push([split, starts]);
    text = after;
  }
  assert.deepEqual([...split.starts], fresh(text));
  for (const [old, starts] of kept) assert.deepEqual([...old.starts], starts, "a split carried from stays as it was");
});

test("the longest row's length is carried across edits without making the whole array of row starts", () => {
  let seed = 11;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const longestOf = (text) => Math.max(...text.split("\n").map((row) => row.length));
  // Edits cluster on the longest row, so it grows, shrinks and gives way to another.
  const pieces = ["", "x", "xxxxxxxxxx", "\n", "ab\ncd", "\n\n"];
  let text = "short\na much longer row here\nmid row\n\nlast";
  const split = rows.rowIndex(text);
  const reads = { starts: 0 };
  const proto = Object.getPrototypeOf(split);
  const getter = Object.getOwnPropertyDescriptor(proto, "starts");
  Object.defineProperty(proto, "starts", { configurable: true, get() { reads.starts++; return getter.get.call(this); } });
  try {
    assert.equal(split.longestRow, longestOf(text));
    for (let round = 0; round < 400; round++) {
      const longestStart = text.split("\n").reduce((best, row, i, all) => (row.length > all[best].length ? i : best), 0);
      const anchor = random(3) === 0 ? random(text.length + 1) : rows.rowStartOffset(text, longestStart + 1) + random(8);
      const a = Math.min(text.length, anchor);
      const b = Math.min(text.length, a + random(12));
      const insertedText = pieces[random(pieces.length)];
      const after = text.slice(0, a) + insertedText + text.slice(b);
      const carried = rows.seedRowIndex(text, after, { beforeStart: a, beforeEnd: b, insertedText });
      assert.equal(carried.longestRow, longestOf(after), `edit ${a}..${b} with ${JSON.stringify(insertedText)} of ${JSON.stringify(text)}`);
      text = after;
    }
  } finally {
    Object.defineProperty(proto, "starts", getter);
  }
  assert.equal(reads.starts, 0, "no whole array of row starts was made");
});
