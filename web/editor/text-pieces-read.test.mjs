import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { sliceText, holdsAt, notePieceBounds, notedPieceBounds, sameInRange, sameText, sliceAfterChange, rowStartBefore, rowEndIn } = await load("text-change.ts");

test("a slice cut at noted piece bounds is the plain slice, for the noted document and any text of its length", () => {
  const doc = "ab\ncd\u{1F600}ef\ngh\nij";
  const other = "x".repeat(doc.length);
  notePieceBounds(doc.length, [3, 9]);
  const ranges = [
    [0, doc.length], [0, 3], [2, 4], [3, 9], [4, 12], [8, 10], [9, doc.length], [5, 5], [-4, 2], [10, 99], [7, 3],
  ];
  for (const [from, to] of ranges) {
    assert.equal(sliceText(doc, from, to), doc.slice(Math.max(0, from), Math.max(Math.max(0, from), to)), `doc ${from}..${to}`);
    assert.equal(sliceText(other, from, to), other.slice(Math.max(0, from), Math.max(Math.max(0, from), to)), `other ${from}..${to}`);
  }
  // A text of another length is sliced as it is.
  assert.equal(sliceText(doc + "!", 2, 12), (doc + "!").slice(2, 12));
});

test("two texts compared over a range run by run inside the noted pieces agree exactly where their slices do", () => {
  const doc = "ab\ncd\u{1F600}ef\ngh\nij";
  notePieceBounds(doc.length, [3, 9]);
  // Texts of the same length that differ at one place each: before the first bound, on it, between, at the end.
  const others = [doc, "Xb" + doc.slice(2), doc.slice(0, 3) + "X" + doc.slice(4), doc.slice(0, 8) + "XY" + doc.slice(10), doc.slice(0, -1) + "X"];
  const ranges = [[0, doc.length], [0, 3], [2, 4], [3, 9], [4, 12], [8, 10], [9, doc.length], [5, 5], [-4, 2], [10, 99], [7, 3]];
  for (const other of others) {
    for (const [from, to] of ranges) {
      const start = Math.max(0, from);
      const end = Math.max(start, Math.min(doc.length, to));
      assert.equal(sameInRange(doc, other, from, to), doc.slice(start, end) === other.slice(start, end), `${JSON.stringify(other)} ${from}..${to}`);
    }
  }
  assert.equal(sameInRange(doc, doc + "!", 0, 2), false, "texts of different lengths never agree");
});

test("a text holds a part at an offset only where it is, inside the text", () => {
  const doc = "one\ntwo\nthree";
  notePieceBounds(doc.length, [4, 8]);
  const cases = [
    [0, "one", true], [3, "\ntw", true], [7, "\nthr", true], [8, "three", true], [9, "three", false],
    [13, "", true], [14, "", false], [-1, "o", false], [4, "", true], [2, "e\nt", true], [2, "e\nx", false],
  ];
  for (const [offset, part, expected] of cases) assert.equal(holdsAt(doc, offset, part), expected, `${offset} ${JSON.stringify(part)}`);
});

test("a slice of the text after a change, read from the text before it, is the plain slice of that text", () => {
  const before = "ab\ncd\u{1F600}ef\ngh\nij";
  notePieceBounds(before.length, [3, 9]);
  const changes = [[2, 2, "\n  "], [4, 10, ""], [0, 0, "XY"], [before.length, before.length, "!\n"], [3, 9, "long replacement"]];
  for (const [beforeStart, beforeEnd, insertedText] of changes) {
    const after = before.slice(0, beforeStart) + insertedText + before.slice(beforeEnd);
    for (let from = 0; from <= after.length; from++) {
      for (let to = from; to <= after.length; to++) {
        assert.equal(sliceAfterChange(before, { beforeStart, beforeEnd, insertedText }, from, to), after.slice(from, to), `${beforeStart}..${beforeEnd} ${from}..${to}`);
      }
    }
  }
});

test("a row's start and end found through slices are those of the line breaks around the offset", () => {
  const text = "one\n" + "x".repeat(1000) + "\n\nlast";
  const read = (from, to) => text.slice(from, to);
  const offsets = [0, 2, 3, 4, 5, 700, 1004, 1005, 1006, 1007, text.length, text.length + 5];
  for (const offset of offsets) {
    const at = Math.min(offset, text.length);
    assert.equal(rowStartBefore(text, offset), at === 0 ? 0 : text.lastIndexOf("\n", at - 1) + 1, `start at ${offset}`);
    const end = text.indexOf("\n", at);
    assert.equal(rowEndIn(read, text.length, at), end < 0 ? text.length : end, `end at ${offset}`);
  }
});

test("two versions of one length, each joined at places of its own, keep the bounds of both, so slices of either stay inside its pieces", () => {
  // A key typed and deleted: the version before the key and the one after the Backspace are both kept.
  notePieceBounds(41, [10, 30]);
  notePieceBounds(41, [5, 30, 35]);
  assert.deepEqual(notedPieceBounds(41), [5, 10, 30, 35]);
  assert.deepEqual(notedPieceBounds(42), []);
});

test("two texts are the same by their characters, whether or not bounds are noted for their length", () => {
  const doc = "one\ntwo\nthree\nfour";
  const cases = [
    [doc, doc, true],
    [doc, doc.slice(0, 4) + "TWO" + doc.slice(7), false],
    [doc, doc.slice(0, -1) + "R", false],
    [doc, doc + "!", false],
    ["", "", true],
  ];
  for (const noted of [false, true]) {
    if (noted) notePieceBounds(doc.length, [4, 8]);
    for (const [a, b, same] of cases) assert.equal(sameText(a, b), same, `${JSON.stringify(a)} / ${JSON.stringify(b)}, noted ${noted}`);
  }
});

test("a slice or compare costs the cuts it crosses, not every cut a long run of edits has left", () => {
  const doc = "x".repeat(400_000);
  notePieceBounds(doc.length, Array.from({ length: 199_999 }, (_, i) => 2 * (i + 1)));
  const started = performance.now();
  for (let i = 0; i < 20_000; i++) {
    const at = (i * 17) % (doc.length - 3);
    assert.equal(sliceText(doc, at, at + 2).length, 2);
    assert.ok(sameInRange(doc, doc, at, at + 2));
  }
  // A scan of every cut per call would take seconds here.
  const took = performance.now() - started;
  assert.ok(took < 1_000, `${took.toFixed(0)} ms`);
});
