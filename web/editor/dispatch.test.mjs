import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { EditDispatch } = await load("dom/dispatch.ts");
const { applyChangeSpec, transactionBetween } = await load("transaction.ts");

// A dispatch over a page and a text area that log what they are asked to do.
function setUp(text = "abc", writeWindow = () => null) {
  const log = [];
  const tab = { id: "t", text, selectionStart: 0, selectionEnd: 0 };
  const host = {
    dropDiagnostics: (t) => log.push(`drop ${t.text}`),
    tabChanged: (t) => log.push(`changed ${t.text} ${t.selectionStart}-${t.selectionEnd}`),
  };
  const textArea = {
    updateTextArea: (t, change, a, b) => log.push(`follow ${t} ${a}-${b} ${change ? "change" : "none"}`),
    deferTextArea: (t, a, b) => log.push(`defer ${t} ${a}-${b}`),
    writeTextArea: (t, change) => log.push(`write ${t} ${change ? "change" : "compare"}`),
    selectTextArea: (a, b) => log.push(`select ${a}-${b}`),
    // Outside light mode the text area holds no window.
    writeWindow: (...args) => writeWindow(log, ...args),
  };
  return { log, tab, dispatch: new EditDispatch(host, textArea) };
}

test("an edit reaches the text area, then the tab record, then the diagnostics and the changed mark", () => {
  const cases = [
    ["follow", ["follow abXc 3-3 change", "drop abXc", "changed abXc 3-3"]],
    ["defer", ["defer abXc 3-3", "drop abXc", "changed abXc 3-3"]],
    ["now", ["write abXc change", "select 3-3", "drop abXc", "changed abXc 3-3"]],
    ["now-compared", ["write abXc compare", "select 3-3", "drop abXc", "changed abXc 3-3"]],
    ["none", ["drop abXc", "changed abXc 3-3"]],
  ];
  for (const [textArea, expected] of cases) {
    const { log, tab, dispatch } = setUp();
    dispatch.dispatch(tab, applyChangeSpec(tab.text, { from: 2, to: 2, insert: "X" }), { textArea });
    assert.deepEqual(log, expected, textArea);
    assert.equal(dispatch.historyDepth("t").undo, 0, "nothing recorded without a selection before");
  }
});

test("an undo step records the selection before and leads back to it", () => {
  const { tab, dispatch } = setUp("abc");
  dispatch.dispatch(tab, applyChangeSpec(tab.text, { from: 1, to: 2, insert: "" }), { textArea: "none", undoFrom: { beforeStart: 1, beforeEnd: 2 } });
  assert.equal(tab.text, "ac");
  assert.deepEqual(dispatch.historyDepth("t"), { undo: 1, redo: 0 });
  const undone = dispatch.stepHistory(tab, "undo");
  assert.deepEqual(undone, { text: "abc", selectionStart: 1, selectionEnd: 2, change: { beforeStart: 1, beforeEnd: 1, nextStart: 1, nextEnd: 2, removedText: "", insertedText: "b" } });
  // The caller applies the result without recording; redo then leads forward again.
  dispatch.dispatch(tab, transactionBetween(tab.text, undone.text, { start: 1, end: 2 }), { textArea: "none" });
  assert.deepEqual(dispatch.stepHistory(tab, "redo"), { text: "ac", selectionStart: 1, selectionEnd: 1, change: { beforeStart: 1, beforeEnd: 2, nextStart: 1, nextEnd: 1, removedText: "b", insertedText: "" } });
  dispatch.forgetHistory("t");
  assert.deepEqual(dispatch.historyDepth("t"), { undo: 0, redo: 0 });
});

test("a text taken over without announcing, and a selection move, touch only the tab record", () => {
  const { log, tab, dispatch } = setUp("abc");
  dispatch.dispatch(tab, transactionBetween(tab.text, "abcd", { start: 4, end: 4 }, null), { textArea: "none", announce: false });
  dispatch.select(tab, 1, 3);
  assert.deepEqual(log, []);
  assert.deepEqual([tab.text, tab.selectionStart, tab.selectionEnd], ["abcd", 1, 3]);
});

test("a change the engine made in light mode's window already: the clean-up after it is written there as a change of the window's text, and the tab takes the window's document", () => {
  // "ab  \ncd": the engine typed "X" at the start of "cd"; the clean-up also empties the row of spaces.
  const old = "ab  \ncd";
  const typed = "ab  \nXcd";
  const cleaned = { beforeStart: 2, beforeEnd: 5, nextStart: 2, nextEnd: 4, removedText: "  \n", insertedText: "\nX" };
  const inWindow = { beforeStart: 2, beforeEnd: 6, nextStart: 2, nextEnd: 4, removedText: "  \nX", insertedText: "\nX" };
  const cases = [
    // The window takes the change: nothing else is written, and the record holds the window's document.
    [{ text: "ab\nXcd", count: 2 }, ["window ab  \nXcd 2-6 \nX 4-4", "drop ab\nXcd", "changed ab\nXcd 4-4"]],
    // The change does not fit the window: the whole text is written by comparison.
    [null, ["window ab  \nXcd 2-6 \nX 4-4", "write ab\nXcd compare", "select 4-4", "drop ab\nXcd", "changed ab\nXcd 4-4"]],
  ];
  for (const [rows, expected] of cases) {
    const { log, tab, dispatch } = setUp(old, (log, before, change, selection) => {
      log.push(`window ${before} ${change.beforeStart}-${change.beforeEnd} ${change.insertedText} ${selection.start}-${selection.end}`);
      return rows;
    });
    dispatch.dispatch(tab, transactionBetween(old, "ab\nXcd", { start: 4, end: 4 }, cleaned), {
      textArea: "now-compared",
      windowFrom: { text: typed, change: inWindow },
      undoFrom: { beforeStart: 5, beforeEnd: 5 },
    });
    assert.deepEqual(log, expected, rows ? "written into the window" : "written whole");
    assert.equal(tab.text, "ab\nXcd");
    // One step, from the text before the key: its undo leads back to it.
    assert.deepEqual(dispatch.stepHistory(tab, "undo"), { text: old, selectionStart: 5, selectionEnd: 5, change: { beforeStart: 2, beforeEnd: 4, nextStart: 2, nextEnd: 5, removedText: "\nX", insertedText: "  \n" } });
  }
});

test("a change of the text gives the tab a new version; the same text keeps its version", () => {
  const { tab, dispatch } = setUp("abc");
  const edit = dispatch.dispatch(tab, applyChangeSpec(tab.text, { from: 1, to: 1, insert: "x" }), { textArea: "none" });
  assert.notEqual(edit.after, edit.before, "an edit");
  const cases = [
    // what the transaction does, whether the version moves on
    ["a selection move", (text) => transactionBetween(text, text, { start: 1, end: 1 }, null), false],
    ["the same text taken over from a copy", (text) => transactionBetween(text, [...text].join(""), { start: 0, end: 0 }, null), false],
    ["another text of one length taken over", (text) => transactionBetween(text, text.toUpperCase(), { start: 0, end: 0 }, null), true],
    ["an edit that keeps the length", (text) => applyChangeSpec(text, { from: 0, to: 1, insert: "z" }), true],
  ];
  let version = edit.after;
  for (const [name, make, moves] of cases) {
    const versions = dispatch.dispatch(tab, make(tab.text), { textArea: "none", announce: false });
    assert.equal(versions.before, version, `${name}: the version before`);
    assert.equal(versions.after !== version, moves, name);
    version = versions.after;
  }
});
