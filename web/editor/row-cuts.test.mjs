import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { cutLongRows, toHeld, toDocument, heldExactly, editHeld, shiftCuts, hasLongRow } = await load("row-cuts.ts");
const { LONG_ROW } = await load("row-slice.ts");

const long = (length, fill = "x") => fill.repeat(Math.ceil(length / fill.length)).slice(0, length);

// Row 2 is long and held from 30,000 to 31,000 of itself.
const ROW = long(LONG_ROW + 40_000, "abcdefghij");
const TEXT = "short\n" + ROW + "\nlast";
const ROW_START = 6;
const cut = cutLongRows(TEXT, (rowText, rowStart) => {
  assert.equal(rowStart, ROW_START);
  assert.equal(rowText, ROW);
  return { start: 30_000, end: 31_000 };
});

test("long rows are held as their slice and the rest of the text whole", () => {
  assert.equal(cut.held, "short\n" + ROW.slice(30_000, 31_000) + "\nlast");
  assert.deepEqual(cut.cuts, [
    { at: ROW_START, length: 30_000, head: true },
    { at: ROW_START + 31_000, length: ROW.length - 31_000, head: false },
  ]);
  assert.equal(hasLongRow(TEXT), true);
  assert.equal(hasLongRow("short\n" + long(LONG_ROW) + "\nlast"), false);
  const whole = cutLongRows("a\nb", () => assert.fail("no row is long"));
  assert.deepEqual(whole, { held: "a\nb", cuts: [] });
});

test("offsets map between the document and the held text", () => {
  const rowEnd = ROW_START + ROW.length;
  const cases = [
    // document offset, held offset, held exactly
    [0, 0, true],
    [ROW_START - 1, ROW_START - 1, true],
    // The row's own start lies in the head cut: it maps to the cut's place, which stands for the first held character.
    [ROW_START, ROW_START, false],
    [ROW_START + 29_999, ROW_START, false],
    [ROW_START + 30_000, ROW_START, true],
    [ROW_START + 30_500, ROW_START + 500, true],
    [ROW_START + 31_000, ROW_START + 1_000, true],
    [ROW_START + 31_001, ROW_START + 1_000, false],
    [rowEnd, ROW_START + 1_000, false],
    [rowEnd + 1, ROW_START + 1_001, true],
    [TEXT.length, cut.held.length, true],
  ];
  for (const [doc, held, exact] of cases) {
    assert.equal(toHeld(cut.cuts, doc), held, `held place of ${doc}`);
    assert.equal(heldExactly(cut.cuts, doc), exact, `${doc} held exactly`);
    if (exact) assert.equal(toDocument(cut.cuts, held), doc, `document offset of ${held}`);
  }
  // Every held character is the document's character at its mapped offset.
  for (let held = 0; held < cut.held.length; held += 97) assert.equal(cut.held[held], TEXT[toDocument(cut.cuts, held)], `character at ${held}`);
});

test("an edit is made in the held text only when no cut lies in it", () => {
  const cases = [
    [ROW_START + 30_100, ROW_START + 30_200, true],
    [ROW_START + 30_000, ROW_START + 30_000, true],
    [ROW_START + 31_000, ROW_START + 31_000, true],
    // Deleting the line break before the row would also take its head cut with the held text's place.
    [ROW_START - 1, ROW_START, false],
    [ROW_START + 30_900, ROW_START + 31_001, false],
    [0, TEXT.length, false],
  ];
  for (const [start, end, held] of cases) assert.equal(editHeld(cut.cuts, start, end), held, `${start}..${end}`);
  const shifted = shiftCuts(cut.cuts, ROW_START + 30_100, ROW_START + 30_200, 5);
  assert.deepEqual(shifted, [cut.cuts[0], { ...cut.cuts[1], at: cut.cuts[1].at - 95 }]);
});

test("a range the engine changed keeps the cut text at its edges", () => {
  const place = ROW_START;
  // Removing the line break before the row: [place - 1, place) in the held text.
  assert.deepEqual([toDocument(cut.cuts, place - 1, "start"), toDocument(cut.cuts, place, "end")], [place - 1, place]);
  // Removing the line break after its held slice: the tail cut stays.
  const tail = ROW_START + 1_000;
  assert.deepEqual([toDocument(cut.cuts, tail, "start"), toDocument(cut.cuts, tail + 1, "end")], [ROW_START + ROW.length, ROW_START + ROW.length + 1]);
  // A range across the whole held row takes the cuts inside it.
  assert.deepEqual([toDocument(cut.cuts, place - 1, "start"), toDocument(cut.cuts, tail + 1, "end")], [place - 1, ROW_START + ROW.length + 1]);
});

test("rows outside the held window are empty lines, and offsets map across them", async () => {
  const { heldText, heldOffset, documentOffset, heldExactlyIn, editHeldIn } = await load("row-cuts.ts");
  const { rowStartOffset, rowEndOffset } = await load("rows.ts");
  const rows = Array.from({ length: 12 }, (_, i) => (i === 6 ? ROW : `row ${i + 1} ${"y".repeat(i)}`));
  const text = rows.join("\n");
  const window = { first: 4, last: 8, start: rowStartOffset(text, 4), end: rowEndOffset(text, 8) };
  const { held, layout } = heldText(text, window, () => ({ start: 100, end: 200 }));
  const heldRows = held.split("\n");
  assert.equal(heldRows.length, 12, "every row keeps its line");
  assert.deepEqual(heldRows.slice(0, 3), ["", "", ""]);
  assert.deepEqual(heldRows.slice(8), ["", "", "", ""]);
  assert.deepEqual(heldRows.slice(3, 8), [rows[3], rows[4], rows[5], ROW.slice(100, 200), rows[7]]);
  assert.deepEqual(layout.cuts.map((cut) => [cut.at, cut.head]), [[rowStartOffset(text, 7), true], [rowStartOffset(text, 7) + 200, false]]);

  const cases = [
    // document offset, held offset, held exactly
    [0, 0, true],
    [rowStartOffset(text, 2) + 3, 1, false],
    [rowStartOffset(text, 3), 2, true],
    [rowEndOffset(text, 3), 2, false],
    [window.start, 3, true],
    [window.start + 2, 5, true],
    [window.end, 3 + layout.length, true],
    [window.end + 1, 4 + layout.length, true],
    [rowStartOffset(text, 12) + 2, 7 + layout.length, false],
    [text.length, held.length, false],
  ];
  for (const [doc, at, exact] of cases) {
    assert.equal(heldOffset(text, layout, doc), at, `held place of ${doc}`);
    assert.equal(heldExactlyIn(text, layout, doc), exact, `${doc} held exactly`);
  }
  // Every held character of the window is the document's at its mapped offset.
  for (let at = 3; at < 3 + layout.length; at++) if (held[at] !== "\n") assert.equal(held[at], text[documentOffset(text, layout, at)], `character at ${at}`);
  // Deleting the line break before the window keeps both rows' text; one across empty lines keeps the rows at its edges.
  assert.deepEqual([documentOffset(text, layout, 2, "start"), documentOffset(text, layout, 3, "end")], [window.start - 1, window.start]);
  assert.deepEqual([documentOffset(text, layout, 0, "start"), documentOffset(text, layout, 2, "end")], [rowEndOffset(text, 1), rowStartOffset(text, 3)]);
  // Only the window is edited in place.
  assert.equal(editHeldIn(layout, window.start, window.start + 3), true);
  assert.equal(editHeldIn(layout, window.start - 1, window.start), false);
  assert.equal(editHeldIn(layout, window.end + 1, window.end + 1), false);
});
