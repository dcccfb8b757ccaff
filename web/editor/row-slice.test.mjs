import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const slices = await load("row-slice.ts");
const { ROW_DETAIL_LIMIT } = await load("row-html.ts");
const { LONG_ROW, SLICE_MARGIN, rowSlice, sliceHolds, cellsBefore, slicedRowHtml } = slices;

const long = (length, fill = "x") => fill.repeat(Math.ceil(length / fill.length)).slice(0, length);

test("only rows past the bound are sliced, around the part to show", () => {
  assert.equal(rowSlice(long(LONG_ROW), 10, 10), null);
  const row = long(3_000_000);
  const cases = [
    // from, to, expected slice
    [0, 0, { start: 0, end: SLICE_MARGIN }],
    // Near the coloured head the slice starts at the row's start.
    [ROW_DETAIL_LIMIT + SLICE_MARGIN - 1, ROW_DETAIL_LIMIT + SLICE_MARGIN - 1, { start: 0, end: ROW_DETAIL_LIMIT + 2 * SLICE_MARGIN - 1 }],
    [1_000_000, 1_000_200, { start: 1_000_000 - SLICE_MARGIN, end: 1_000_200 + SLICE_MARGIN }],
    [1_000_200, 1_000_000, { start: 1_000_000 - SLICE_MARGIN, end: 1_000_200 + SLICE_MARGIN }],
    [row.length, row.length, { start: row.length - SLICE_MARGIN, end: row.length }],
    [row.length + 50, row.length + 50, { start: row.length - SLICE_MARGIN, end: row.length }],
  ];
  for (const [from, to, expected] of cases) assert.deepEqual(rowSlice(row, from, to), expected, `${from}..${to}`);
});

test("a slice never splits a surrogate pair", () => {
  const row = long(100_000, "😀");
  for (const at of [50_001, 50_002, 80_001]) {
    const slice = rowSlice(row, at, at);
    for (const edge of [slice.start, slice.end]) {
      const code = row.charCodeAt(edge);
      assert.ok(edge === row.length || code < 0xdc00 || code > 0xdfff, `edge ${edge} of a slice around ${at}`);
    }
  }
});

test("a slice holds while what it shows stays well inside it", () => {
  const length = 3_000_000;
  const slice = { start: 100_000, end: 104_000 };
  const cases = [
    [101_000, 101_000, true],
    [100_000 + SLICE_MARGIN / 2, 104_000 - SLICE_MARGIN / 2, true],
    [100_000 + SLICE_MARGIN / 2 - 1, 101_000, false],
    [103_000, 104_000 - SLICE_MARGIN / 2 + 1, false],
    [99_000, 99_000, false],
  ];
  for (const [from, to, holds] of cases) assert.equal(sliceHolds(slice, from, to, length), holds, `${from}..${to}`);
  // At the row's own edges no margin is needed.
  assert.equal(sliceHolds({ start: 0, end: 3_000 }, 0, 0, length), true);
  assert.equal(sliceHolds({ start: length - 3_000, end: length }, length, length, length), true);
});

test("cells before an offset count tabs to their stops and a surrogate pair once", () => {
  const cases = [
    ["abc", 3, 3],
    ["\tx", 1, 4],
    ["ab\tx", 3, 4],
    ["abcd\tx", 5, 8],
    ["😀a", 2, 1],
    ["😀a", 3, 2],
    ["abc", 10, 3],
  ];
  for (const [row, offset, cells] of cases) assert.equal(cellsBefore(row, offset), cells, JSON.stringify([row, offset]));
});

test("a sliced row holds only its slice, led by a gap as wide as the cells before it", () => {
  const row = "a\t" + long(200_000, "<b>");
  const slice = rowSlice(row, 150_000, 150_100);
  const markup = slicedRowHtml(row, slice, 9, 4, () => assert.fail("the head is not built past it"));
  const gap = /^<span class="row-slice-gap" data-from="(\d+)" data-to="(\d+)" style="width: ([\d.]+)px"><\/span>/.exec(markup);
  assert.ok(gap, markup.slice(0, 200));
  assert.deepEqual([Number(gap[1]), Number(gap[2])], [slice.start, slice.end]);
  assert.equal(Number(gap[3]), cellsBefore(row, slice.start) * 9);
  const shown = markup.slice(gap[0].length).replace(/&lt;/g, "<").replace(/&gt;/g, ">");
  assert.equal(shown, row.slice(slice.start, slice.end));
  // From the row's start the head is built by the caller, with no gap width.
  const head = slicedRowHtml(row, { start: 0, end: 5_000 }, 9, 4, (text) => `[${text.length}]`);
  assert.match(head, /style="width: 0.000px"><\/span>\[5000\]$/);
});
