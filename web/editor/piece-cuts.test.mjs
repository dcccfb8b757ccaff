import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { withCuts, cutsAfterReplace } = await load("piece-cuts.ts");

// A model of how the engine holds a joined text: a piece is a flat text or a
// join of pieces. A slice inside one flat piece (at any depth) is cheap; a
// slice that crosses a join copies the whole text, which the model refuses.
const flat = (text) => ({ text });
const joined = (...parts) => ({ parts: parts.filter((part) => lengthOf(part) > 0) });
const lengthOf = (piece) => (piece.parts ? piece.parts.reduce((sum, part) => sum + lengthOf(part), 0) : piece.text.length);
const textOf = (piece) => (piece.parts ? piece.parts.map(textOf).join("") : piece.text);

function sliceModel(piece, from, to) {
  if (from === to) return flat("");
  if (from === 0 && to === lengthOf(piece)) return piece;
  if (!piece.parts) return flat(piece.text.slice(from, to));
  let at = 0;
  for (const part of piece.parts) {
    const end = at + lengthOf(part);
    if (from >= at && to <= end) return sliceModel(part, from - at, to - at);
    at = end;
  }
  throw new Error(`a slice ${from}..${to} crosses a join: the whole text would be copied`);
}

// A slice read as the editor reads one: cut at every noted cut inside it.
function sliceAtCuts(piece, cuts, from, to) {
  const parts = [];
  let at = from;
  for (const cut of cuts) {
    if (cut <= at || cut >= to) continue;
    parts.push(sliceModel(piece, at, cut));
    at = cut;
  }
  parts.push(sliceModel(piece, at, to));
  return joined(...parts);
}

// A window moved: its rows are read through the cuts; the document stays as it is.
function placeWindow(doc, cuts, start, end) {
  sliceAtCuts(doc, cuts, start, end);
  return { doc, cuts };
}

// start..end replaced by a text held whole (a key typed in the window, a paste outside it).
function replace(doc, cuts, start, end, text) {
  const length = lengthOf(doc);
  const next = joined(sliceAtCuts(doc, cuts, 0, start), flat(text), sliceAtCuts(doc, cuts, end, length));
  return { doc: next, cuts: cutsAfterReplace(cuts, length, start, end, text.length) };
}

test("the cuts kept across edits and window moves let every later slice be read without copying the whole document", () => {
  const original = Array.from({ length: 60 }, (_, row) => `row ${row}`).join("\n");
  let state = { doc: flat(original), cuts: [] };
  let expected = original;
  const steps = [
    ["window", 200, 260], ["type", 230, 230, "x"], ["window", 10, 70], ["type", 40, 42, ""], ["window", 300, 380],
    ["replace", 100, 150, "pasted\nrows"], ["type", 330, 330, "yz"], ["window", 0, 40], ["replace", 0, 5, ""], ["window", 300, 360],
  ];
  for (const [kind, start, end, text] of steps) {
    state = kind === "window" ? placeWindow(state.doc, state.cuts, start, end) : replace(state.doc, state.cuts, start, end, text);
    if (kind !== "window") expected = expected.slice(0, start) + text + expected.slice(end);
    assert.equal(textOf(state.doc), expected, `${kind} ${start}..${end}`);
    // Every range the editor reads (rows, the session's pieces, the window) is read through the cuts.
    for (let from = 0; from < expected.length; from += 7) {
      for (const size of [1, 13, 64, expected.length]) {
        const to = Math.min(expected.length, from + size);
        assert.equal(textOf(sliceAtCuts(state.doc, state.cuts, from, to)), expected.slice(from, to), `${kind}: ${from}..${to}`);
      }
    }
  }
});

test("a document edited again keeps the joins of the one it was cut from: noting the newest joins alone lets a slice cross an older one", () => {
  const first = replace(flat("a".repeat(100)), [], 40, 60, "b".repeat(20));
  const second = replace(first.doc, first.cuts, 10, 20, "c".repeat(10));
  assert.deepEqual(second.cuts, [10, 20, 40, 60]);
  assert.throws(() => sliceAtCuts(second.doc, [10, 20], 30, 50), /crosses a join/);
  assert.equal(textOf(sliceAtCuts(second.doc, second.cuts, 30, 50)), "a".repeat(10) + "b".repeat(10));
});

test("cuts stay in order, once each and inside the text; a replacement moves those after it and drops those inside it", () => {
  const cases = [
    // cuts, length, [start, end, inserted], expected
    [[10, 20, 30], 40, [12, 18, 3], [10, 12, 15, 17, 27]],
    [[10, 20, 30], 40, [10, 20, 0], [10, 20]],
    [[10, 20, 30], 40, [0, 0, 5], [5, 15, 25, 35]],
    [[10, 20, 30], 40, [35, 40, 0], [10, 20, 30]],
    [[5], 10, [0, 10, 4], []],
  ];
  for (const [cuts, length, [start, end, inserted], expected] of cases) {
    assert.deepEqual(cutsAfterReplace(cuts, length, start, end, inserted), expected, `${cuts} ${start}..${end}+${inserted}`);
  }
  assert.deepEqual(withCuts([30, 10], [10, 0, 50, 20], 50), [10, 20, 30]);
});
