import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { UndoHistory } = await load("undo.ts");
const { applyChange, changeFromSelection, computeDelta, deltaFits } = await load("text-change.ts");

// Types `count` characters one by one at the end of `text`, recording each step.
function typeAll(history, tab, text, count, char = "x") {
  for (let i = 0; i < count; i++) {
    const next = text + char;
    history.record(tab, text, text.length, text.length, next, next.length, next.length);
    text = next;
  }
  return text;
}

function undoAll(history, tab, text) {
  let steps = 0;
  for (let result = history.undo(tab, text); result; result = history.undo(tab, text)) {
    text = result.text;
    steps++;
  }
  return { text, steps };
}

test("the count limit keeps the newest 120 steps", () => {
  const history = new UndoHistory();
  const typed = typeAll(history, "t", "", 121);
  const { text, steps } = undoAll(history, "t", typed);
  assert.equal(steps, 120);
  assert.equal(text, "x", "the first edit can no longer be undone");
});

test("the size budget drops the oldest entries but keeps the newest however large", () => {
  const big = "p".repeat(9_000_000);
  const history = new UndoHistory();
  history.record("t", "", 0, 0, big, big.length, big.length);
  typeAll(history, "t", big, 1, "!");
  const afterTyping = undoAll(history, "t", big + "!");
  assert.deepEqual([afterTyping.steps, afterTyping.text.length], [1, big.length], "only the typed character's step is left");

  const alone = new UndoHistory();
  alone.record("t", "", 0, 0, big, big.length, big.length);
  assert.equal(undoAll(alone, "t", big).text, "", "a single oversized step is kept");
});

test("undo restores the text and the selection before the edit; redo puts it back", () => {
  const history = new UndoHistory();
  const before = "0123456789abc";
  const after = "0123456789Zabc";
  history.record("t", before, 10, 10, after, 11, 11);
  const undone = history.undo("t", after);
  assert.deepEqual({ ...undone, change: undefined }, { text: before, selectionStart: 10, selectionEnd: 10, change: undefined });
  const redone = history.redo("t", before);
  assert.deepEqual({ ...redone, change: undefined }, { text: after, selectionStart: 11, selectionEnd: 11, change: undefined });
});

test("undo and redo give the change that leads from the text they were given to their result", () => {
  const cases = [
    // before, after, the step's delta when the recorder knows it (else it is found from the texts)
    ["hello world", "hello, world", null],
    ["aaaa", "aaaaa", { start: 1, removedText: "", insertedText: "a", beforeLength: 4, afterLength: 5 }],
    ["one\ntwo\nthree", "one\nthree", null],
    ["abc", "aXYc", { start: 1, removedText: "b", insertedText: "XY", beforeLength: 3, afterLength: 4 }],
    ["", "first text", null],
  ];
  for (const [before, after, delta] of cases) {
    const history = new UndoHistory();
    history.record("t", before, 0, 0, after, 1, 1, delta);
    const undone = history.undo("t", after);
    assert.equal(applyChange(after, undone.change), before, `undo of ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    assert.equal(undone.change.nextEnd - undone.change.nextStart, undone.change.insertedText.length);
    const redone = history.redo("t", before);
    assert.equal(applyChange(before, redone.change), after, `redo of ${JSON.stringify(before)} -> ${JSON.stringify(after)}`);
    // The change is the recorded step's own, not another one that gives the same text.
    if (delta) {
      assert.deepEqual([undone.change.beforeStart, undone.change.insertedText], [delta.start, delta.removedText]);
      assert.deepEqual([redone.change.beforeStart, redone.change.insertedText], [delta.start, delta.insertedText]);
    }
  }
});

test("a new step discards the redo list", () => {
  const history = new UndoHistory();
  history.record("t", "a", 1, 1, "ab", 2, 2);
  history.undo("t", "ab");
  history.record("t", "a", 1, 1, "ac", 2, 2);
  assert.equal(history.redo("t", "ac"), null);
});

test("undo refuses a text that changed outside the history", () => {
  const cases = [
    ["the text no longer matches", (h) => h.undo("t", "abX")],
    ["the state id moved on", (h) => (h.invalidate("t"), h.undo("t", "ab"))],
    ["another tab's history", (h) => h.undo("u", "ab")],
  ];
  for (const [name, run] of cases) {
    const history = new UndoHistory();
    history.record("t", "a", 1, 1, "ab", 2, 2);
    assert.equal(run(history), null, name);
  }
});

test("a given delta is used only when it fits both texts", () => {
  const history = new UndoHistory();
  // A wrong delta (claims the edit was at offset 0) must be replaced by the computed one.
  history.record("t", "aaa", 3, 3, "aaaa", 4, 4, { start: 0, removedText: "", insertedText: "b", beforeLength: 3, afterLength: 4 });
  assert.equal(history.undo("t", "aaaa").text, "aaa");
  assert.equal(deltaFits({ start: 1, removedText: "", insertedText: "a", beforeLength: 3, afterLength: 4 }, "aaa", "aaaa"), true);
  assert.deepEqual(computeDelta("abcd", "abXd"), { start: 2, removedText: "c", insertedText: "X", beforeLength: 4, afterLength: 4 });
});

test("the change of an input event follows from the selection before it", () => {
  const cases = [
    // before, after, selection, input type, [beforeStart, beforeEnd, inserted] or null
    ["abc", "abXc", [2, 2], "insertText", [2, 2, "X"]],
    ["abc", "aXc", [1, 2], "insertText", [1, 2, "X"]],
    ["abc", "ac", [2, 2], "deleteContentBackward", [1, 2, ""]],
    ["abc", "ab", [2, 2], "deleteContentForward", [2, 3, ""]],
    ["a bc d", "a d", [5, 5], "deleteWordBackward", [2, 5, ""]],
    ["abc", "abcde", [1, 1], "insertText", null],
  ];
  for (const [before, after, [start, end], type, expected] of cases) {
    const change = changeFromSelection(before, after, start, end, type);
    if (expected === null) assert.equal(change, null, `${before} -> ${after}`);
    else assert.deepEqual([change.beforeStart, change.beforeEnd, change.insertedText], expected, `${before} -> ${after}`);
  }
});

test("a step keeps its texts apart from the large documents they were cut from", async () => {
  const v8 = await import("node:v8");
  const vm = await import("node:vm");
  v8.setFlagsFromString("--expose-gc");
  const gc = vm.runInNewContext("gc");
  const size = 64 * 1024 * 1024;
  // Each call makes a new flat text, so the one the step was recorded for can be let go and made again.
  const documentText = () => new TextDecoder().decode(Buffer.alloc(size, "ab\n"));
  const history = new UndoHistory();
  gc();
  const baseline = process.memoryUsage().heapUsed;
  // In a function of its own, so that nothing of the test's frame holds the document once it returns.
  const recordCut = () => {
    const before = documentText();
    const after = before.slice(0, 1000) + before.slice(1100);
    const delta = { start: 1000, removedText: before.slice(1000, 1100), insertedText: "", beforeLength: before.length, afterLength: after.length };
    return history.record("t", before, 1100, 1100, after, 1000, 1000, delta);
  };
  assert.equal(recordCut(), true);
  gc();
  const kept = process.memoryUsage().heapUsed - baseline;
  assert.ok(kept < size / 4, `the step keeps ${kept} bytes`);
  const before = documentText();
  const result = history.undo("t", before.slice(0, 1000) + before.slice(1100));
  assert.equal(result.text.length, before.length);
  assert.equal(result.text.slice(900, 1200), before.slice(900, 1200));
});

test("a text copied apart keeps every code unit, a lone surrogate included", async () => {
  const { ownCopy } = await load("text-change.ts");
  const whole = "x".repeat(1000);
  for (const part of ["", "a", "ab", "tab\there\n", "\ud83d\ude00 pair", "lone \ud83d high", "lone \ude00 low", "\u0000\u001f\"\\"]) {
    assert.equal(ownCopy(part, whole), part, JSON.stringify(part));
  }
  assert.equal(ownCopy(whole.slice(0, 600), whole), whole.slice(0, 600));
});
