import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const moves = await load("caret-moves.ts");
const { stripBlankNeighbourRows, stripBlankRowsAfterChange, cleanupApplies } = await load("blank-rows.ts");
const { wordSelectionAt } = await load("word-select.ts");
const hit = await load("hit-test.ts");

// "|" marks the caret in the fixtures.
function caret(marked) {
  return { text: marked.replace("|", ""), offset: marked.indexOf("|") };
}

test("word boundaries follow the three character classes", () => {
  const cases = [
    // marked text, expected offset after a word step left, after a word step right
    ["foo.bar|", "foo.|bar", "foo.bar|"],
    ["foo  |bar", "|foo  bar", "foo  bar|"],
    ["a |== b", "|a == b", "a == |b"],
    ["日本語|テキスト x", "|日本語テキスト x", "日本語テキスト |x"],
    ["snake_case|", "|snake_case", "snake_case|"],
  ];
  for (const [marked, left, right] of cases) {
    const { text, offset } = caret(marked);
    assert.equal(moves.wordBoundaryLeft(text, offset), caret(left).offset, `left from ${marked}`);
    assert.equal(moves.wordBoundaryRight(text, offset), caret(right).offset, `right from ${marked}`);
  }
});

test("up and down keep the character index, clamped to the target row, never splitting a pair", () => {
  const text = "x".repeat(40) + "\n" + "y".repeat(10) + "\n" + "z".repeat(40);
  const fromThirty = moves.offsetRowsAway(text, 30, 1);
  assert.equal(fromThirty, 41 + 10, "into a shorter row: its end");
  assert.equal(moves.offsetRowsAway(text, fromThirty, 1), 52 + 10, "the index is not remembered");
  assert.equal(moves.offsetRowsAway(text, 5, -1), 0, "above the first row: its start");
  const emoji = "ab\n😀😀";
  assert.equal(moves.offsetRowsAway(emoji, 1, 1), 3, "index 1 would split the first emoji");
  assert.equal(moves.pageRows(600, 24.75), 23);
});

test("surrogate pairs move and snap as one character", () => {
  const text = "a😀b";
  assert.equal(moves.snapToCharacter(text, 2), 1);
  assert.equal(moves.snapToCharacter(text, 2, true), 3);
  assert.equal(moves.nextCharacter(text, 1), 3);
  assert.equal(moves.previousCharacter(text, 3), 1);
  assert.equal(hit.offsetInRowAtColumn("😀😀", 1.2), 2, "a column never lands between the halves");
});

test("blank neighbour rows are emptied unless the selection touches them", () => {
  const cases = [
    // text, caret, expected text, expected caret
    ["    \nab|c", "\nab|c"],
    ["ab|c\n\t \nd", "ab|c\n\nd"],
    ["  |  \nx", "  |  \nx"],
    ["   \n   \nx|", "   \n\nx|"],
  ];
  for (const [marked, expected] of cases) {
    const { text, offset } = caret(marked);
    const result = stripBlankNeighbourRows(text, offset, offset);
    const want = caret(expected);
    assert.deepEqual([result.text, result.selectionStart], [want.text, want.offset], marked);
  }
  assert.equal(cleanupApplies("insertText", "md", false), false, "markdown keeps its blank rows");
  assert.equal(cleanupApplies("insertText", "js", true), false, "never during composition");
  assert.equal(cleanupApplies("insertFromPaste", "js", false), false);
});

test("the clean-up after a line break, as one change from the text before it, gives the text and caret of the clean-up of the whole text", () => {
  const cases = [
    // text before with the caret marked, text inserted there
    ["  a\n  |", "\n  "],
    ["  |", "\n  "],
    ["x\n  \n  b|c\n", "\n  "],
    ["a|\n \t\nb", "\n"],
    ["  ab|", "\n  "],
    ["\t\n|\n\t", "\n\t"],
    [`${" ".repeat(600)}\n${"y".repeat(700)}|\n  \nz`, "\n"],
    [`|\n ${" ".repeat(400)}`, "\n"],
  ];
  for (const [marked, inserted] of cases) {
    const { text: before, offset } = caret(marked);
    const after = before.slice(0, offset) + inserted + before.slice(offset);
    const caretAfter = offset + inserted.length;
    const whole = stripBlankNeighbourRows(after, caretAfter, caretAfter);
    const change = { beforeStart: offset, beforeEnd: offset, nextStart: offset, nextEnd: caretAfter, removedText: "", insertedText: inserted };
    const cleaned = stripBlankRowsAfterChange(before, change, caretAfter, caretAfter);
    if (!whole.changed) {
      assert.equal(cleaned, null, marked);
      continue;
    }
    const c = cleaned.change;
    assert.equal(before.slice(c.beforeStart, c.beforeEnd), c.removedText, `${marked}: the removed text`);
    assert.deepEqual([before.slice(0, c.beforeStart) + c.insertedText + before.slice(c.beforeEnd), cleaned.selectionStart], [whole.text, whole.selectionStart], marked);
  }
});

test("double click selects inside pairs, else the word", () => {
  const cases = [
    // row with the point marked, expected selection or null
    ['say("hello |world")', "world"],
    ["call(fir|st, second)", "first"],
    ["wrap( sin|gle )", "single"],
    ['x = "@us|er"', "@user"],
    ["let va|lue = 1", "value"],
    ["a + |  + b", null],
  ];
  for (const [marked, expected] of cases) {
    const { text, offset } = caret(marked);
    const span = wordSelectionAt(text, offset);
    assert.equal(span ? text.slice(span.start, span.end) : null, expected, marked);
  }
});

test("a point's column maps to the character whose middle it passes", () => {
  const cases = [
    ["abcd", 1.4, 1],
    ["abcd", 1.6, 2],
    ["\tx", 1.9, 0],
    ["\tx", 2.1, 1],
    ["ab\tx", 3.5, 3],
  ];
  for (const [row, column, offset] of cases) assert.equal(hit.offsetInRowAtColumn(row, column), offset, `${JSON.stringify(row)} at ${column}`);
  const xs = [0, 10, 20, 30];
  assert.equal(hit.nearestBoundary(3, 14, (i) => xs[i]), 1);
  assert.equal(hit.nearestBoundary(3, 16, (i) => xs[i]), 2);
  assert.equal(hit.nearestBoundary(3, 99, (i) => xs[i]), 3);
});
