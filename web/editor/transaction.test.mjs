import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";
import { parseMarked } from "./testing/marked-text.mjs";

const { applyChangeSpec, transactionBetween, selectionTransaction, transactionDelta } = await load("transaction.ts");
const { applyChange } = await load("text-change.ts");

// "|" marks the caret, "[" and "]" a selection, in the fixtures.
function parse(marked) {
  const { text, start, end } = parseMarked(marked);
  return { text, selection: { start, end } };
}

function mark(text, { start, end }) {
  if (start === end) return text.slice(0, start) + "|" + text.slice(start);
  return text.slice(0, start) + "[" + text.slice(start, end) + "]" + text.slice(end);
}

test("a change applied to a document gives both texts, the change and the selection", () => {
  const cases = [
    // document, replaced range, inserted text, selection given (or default), expected document with its selection
    ["ab|c", [2, 2], "X", undefined, "abX|c"],
    ["abc", [1, 2], "", undefined, "a|c"],
    ["abc", [2, 1], "YZ", undefined, "aYZ|c"],
    ["abc", [-5, 99], "new", undefined, "new|"],
    ["one\ntwo", [3, 4], "", { start: 3, end: 3 }, "one|two"],
    ["a\tb", [0, 3], "x\ny", { start: 0, end: 3 }, "[x\ny]"],
    ["", [0, 0], "😀", undefined, "😀|"],
  ];
  for (const [marked, [from, to], insert, selection, expected] of cases) {
    const doc = parse(marked).text;
    const tr = applyChangeSpec(doc, { from, to, insert, selection });
    assert.equal(tr.before, doc);
    assert.equal(mark(tr.after, tr.selection), expected, `${marked} [${from}, ${to}] <- ${JSON.stringify(insert)}`);
    assert.equal(applyChange(tr.before, tr.change), tr.after, "the change leads from before to after");
    assert.equal(tr.change.removedText, doc.slice(tr.change.beforeStart, tr.change.beforeEnd));
  }
});

test("a transaction between two texts finds the change when none is given", () => {
  const before = parse("let x = 1|;");
  const after = parse("let x = 12|;");
  const tr = transactionBetween(before.text, after.text, after.selection);
  assert.deepEqual(tr.change, { beforeStart: 9, beforeEnd: 9, nextStart: 9, nextEnd: 10, removedText: "", insertedText: "2" });
  assert.equal(mark(tr.after, tr.selection), "let x = 12|;");
  // An input event's own change is kept (the common ends would put "a" one place to the left).
  const typed = { beforeStart: 2, beforeEnd: 2, nextStart: 2, nextEnd: 3, removedText: "", insertedText: "a" };
  assert.equal(transactionBetween("aa", "aaa", { start: 3, end: 3 }, typed).change, typed);
  assert.equal(transactionBetween("same", "same", { start: 0, end: 0 }).change, null);
});

test("a selection move changes no text and has no undo form", () => {
  const tr = selectionTransaction("abc", { start: 1, end: 3 });
  assert.equal(mark(tr.after, tr.selection), "a[bc]");
  assert.equal(tr.change, null);
  assert.equal(transactionDelta(tr), null);
});

test("the undo form of a change holds both lengths", () => {
  const tr = applyChangeSpec("hello world", { from: 6, to: 11, insert: "there" });
  assert.deepEqual(transactionDelta(tr), { start: 6, removedText: "world", insertedText: "there", beforeLength: 11, afterLength: 11 });
});
