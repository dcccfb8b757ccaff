import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";

const m = await load("features/multi-caret-edit.ts");

const range = (start, end = start) => ({ start, end });

test("the next matching selection: word, selection, wrap and nothing new", () => {
  const text = "abc abc abc";
  let step = m.addNextMatchingSelection(text, [], range(0, 3));
  assert.equal(step.kind, "added");
  assert.deepEqual(step.ranges, [range(0, 3), range(4, 7)]);
  step = m.addNextMatchingSelection(text, step.ranges, step.select);
  assert.deepEqual(step.ranges, [range(0, 3), range(4, 7), range(8, 11)]);
  assert.deepEqual(step.select, range(8, 11));
  assert.equal(m.addNextMatchingSelection(text, step.ranges, step.select).kind, "none");

  // The dot is not a stop character; the parenthesis is.
  const word = m.addNextMatchingSelection("foo.bar(x)", [], range(5));
  assert.deepEqual([word.kind, word.select], ["pending", range(0, 7)]);
  assert.equal(m.addNextMatchingSelection("  ( ) ", [], range(1)).kind, "none");

  // After the last range the search wraps to the start.
  const wrapped = m.addNextMatchingSelection("ab x ab x ab", [range(5, 7), range(10, 12)], range(10, 12));
  assert.deepEqual(wrapped.select, range(0, 2));
  assert.deepEqual(wrapped.ranges, [range(0, 2), range(5, 7), range(10, 12)]);

  // A pending range goes on to its first further match.
  const pending = m.addNextMatchingSelection("x = x", [range(0, 1)], range(0, 1));
  assert.deepEqual(pending.ranges, [range(0, 1), range(4, 5)]);
});

test("an edit at every caret: input kinds, overlaps and code points", () => {
  const cases = [
    // [text, ranges, replacement, inputType, text after, carets after]
    ["ab ab", [range(0, 2), range(3, 5)], "x", "insertText", "x x", [1, 3]],
    ["ab\ncd", [range(1), range(4)], "\n", "insertLineBreak", "a\nb\nc\nd", [2, 6]],
    // Backspace at 0 removes nothing; the other caret removes one character.
    ["hello", [range(0), range(5)], "", "deleteContentBackward", "hell", [0, 4]],
    ["hello", [range(0), range(5)], "", "deleteContentForward", "ello", [0, 4]],
    // A surrogate pair goes as one.
    ["a😀b😀", [range(3), range(6)], "", "deleteContentBackward", "ab", [1, 2]],
    ["😀a😀b", [range(0), range(3)], "", "deleteContentForward", "ab", [0, 1]],
    // A range starting inside the previous one is skipped.
    ["abcdef", [range(0, 4), range(2, 5)], "Z", "insertText", "Zef", [1]],
    ["a b", [range(0, 1), range(2, 3)], "", "deleteByCut", " ", [0, 1]],
  ];
  for (const [text, ranges, replacement, inputType, after, carets] of cases) {
    assert.deepEqual(m.applyAtCarets(text, ranges, replacement, inputType), { text: after, carets }, `${inputType} on ${JSON.stringify(text)}`);
  }
  // One text per caret, in document order whatever order the ranges came in.
  assert.deepEqual(m.applyAtCarets("1 2", [range(3), range(1)], ["A", "B"], "insertFromPaste"), { text: "1A 2B", carets: [2, 5] });
});

test("paste distribution by lines", () => {
  assert.deepEqual(m.distributePastedText("one\ntwo\n", 2), ["one", "two"]);
  assert.deepEqual(m.distributePastedText("one\r\ntwo", 2), ["one", "two"]);
  assert.deepEqual(m.distributePastedText("a\nb\nc", 2), ["a\nb\nc", "a\nb\nc"]);
  assert.deepEqual(m.distributePastedText("a\r\nb\r\nc", 2), ["a\nb\nc", "a\nb\nc"]);
  assert.deepEqual(m.distributePastedText("word", 3), ["word", "word", "word"]);
});

test("caret moves and positions", () => {
  // Two carets at 0 and 1 and Left: they merge and the mode ends at 0.
  assert.deepEqual(m.setCaretPositions(m.moveHorizontally("abc", [range(0), range(1)], true), 3), { kind: "single", offset: 0 });
  assert.deepEqual(m.moveHorizontally("abcdef", [range(0, 2), range(4)], true), [0, 4]);
  assert.deepEqual(m.moveHorizontally("abcdef", [range(0, 2), range(4)], false), [2, 4]);
  assert.deepEqual(m.moveHorizontally("😀x😀", [range(2), range(5)], true), [0, 3]);
  // Up with carets on lines 1 and 3: the first stays, the other goes to line 2 at its column or the line's end.
  assert.deepEqual(m.moveVertically("abcd\nxy\nabcd", [range(2), range(11)], true), [2, 7]);
  assert.deepEqual(m.moveVertically("ab\nlong line\nx", [range(1), range(8)], false), [4, 14]);
  // The column never lands inside a surrogate pair.
  assert.deepEqual(m.moveVertically("abc\n😀z\nq", [range(1), range(9)], false), [4, 9]);
  assert.deepEqual(m.setCaretPositions([5, 2, 5, 99], 10), { kind: "carets", ranges: [range(2), range(5), range(10)] });
  assert.deepEqual(m.setCaretPositions([], 10), { kind: "single", offset: null });
});

test("occurrence highlights need a short one-line text found twice, and stay near the window", () => {
  const text = "foo bar foo baz foo";
  assert.deepEqual(m.findOccurrenceHighlights(text, range(0, 3), 0, text.length), [range(0, 3), range(8, 11), range(16, 19)]);
  assert.deepEqual(m.findOccurrenceHighlights(text, range(4, 7), 0, text.length), [], "bar occurs once");
  assert.deepEqual(m.findOccurrenceHighlights("  x  x", range(0, 1), 0, 6), [], "blank");
  assert.deepEqual(m.findOccurrenceHighlights("a\nb a\nb", range(0, 3), 0, 7), [], "a line break");
  const long = "x".repeat(201);
  assert.deepEqual(m.findOccurrenceHighlights(long + " " + long, range(0, 201), 0, 403), [], "201 characters");
  // Only occurrences touching the window widened by the needle's length.
  const spaced = Array.from({ length: 100 }, () => "key").join(" ".repeat(20));
  const found = m.findOccurrenceHighlights(spaced, range(0, 3), 1000, 1100);
  assert.ok(found.length >= 4 && found.length <= 7, JSON.stringify(found));
  assert.ok(found.every((r) => r.end > 997 && r.start < 1103));
  // A self-overlapping needle splits as a scan from the start does.
  assert.deepEqual(m.findOccurrenceHighlights("aaaaaaa", range(0, 2), 5, 7), [range(2, 4), range(4, 6)]);
});

test("a composition previewed at every caret", () => {
  assert.deepEqual(m.compositionPreview("a b", [range(1), range(3)], "か"), { text: "aか bか", pieces: [range(1, 2), range(4, 5)] });
});
