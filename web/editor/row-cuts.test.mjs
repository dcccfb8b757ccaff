import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { cutLongRows, toHeld, toDocument, heldExactly, editHeld, shiftCuts } = await load("row-cuts.ts");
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

test("rows outside the held window are left out of its text, and offsets map to its edges", async () => {
  const { heldText, heldOffset, documentOffset, heldExactlyIn, editHeldIn } = await load("row-cuts.ts");
  const { rowStartOffset, rowEndOffset } = await load("rows.ts");
  const rows = Array.from({ length: 12 }, (_, i) => (i === 6 ? ROW : `row ${i + 1} ${"y".repeat(i)}`));
  const text = rows.join("\n");
  const window = { first: 4, last: 8, start: rowStartOffset(text, 4), end: rowEndOffset(text, 8) };
  const { held, layout } = heldText(text, window, () => ({ start: 100, end: 200 }));
  assert.deepEqual(held.split("\n"), [rows[3], rows[4], rows[5], ROW.slice(100, 200), rows[7]], "only the window's rows, the long one cut");
  assert.equal(layout.length, held.length);
  assert.deepEqual(layout.cuts.map((cut) => [cut.at, cut.head]), [[rowStartOffset(text, 7), true], [rowStartOffset(text, 7) + 200, false]]);

  const cut = rowStartOffset(text, 7);
  const cases = [
    // document offset, held offset, held exactly
    [0, 0, false],
    [rowStartOffset(text, 3) + 2, 0, false],
    [window.start - 1, 0, false],
    [window.start, 0, true],
    [window.start + 2, 2, true],
    [cut, cut - window.start, false],
    [cut + 150, cut - window.start + 50, true],
    [window.end, held.length, true],
    [window.end + 1, held.length, false],
    [text.length, held.length, false],
  ];
  for (const [doc, at, exact] of cases) {
    assert.equal(heldOffset(layout, doc), at, `held place of ${doc}`);
    assert.equal(heldExactlyIn(layout, doc), exact, `${doc} held exactly`);
  }
  // Every held character is the document's at its mapped offset.
  for (let at = 0; at < held.length; at++) if (held[at] !== "\n") assert.equal(held[at], text[documentOffset(layout, at)], `character at ${at}`);
  // Held offsets past either edge stay on the window's own text.
  assert.deepEqual([documentOffset(layout, -3), documentOffset(layout, held.length + 3)], [window.start, window.end]);
  // Only the window is edited in place.
  assert.equal(editHeldIn(layout, window.start, window.start + 3), true);
  assert.equal(editHeldIn(layout, window.start - 1, window.start), false);
  assert.equal(editHeldIn(layout, window.end + 1, window.end + 1), false);
});
