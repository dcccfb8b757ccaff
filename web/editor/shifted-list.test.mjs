import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { ShiftedList, movedRange, rangesIn, firstEndingAfter } = await load("shifted-list.ts");

const at = (offsets) => offsets.map((start) => ({ start, end: start + 1 }));
const starts = (list) => list.slice().map((range) => range.start);

test("a list spliced again and again holds what a plain array would", () => {
  // Each step: replace the items a..b by `middle` (offsets as they stand) and move the later ones by delta.
  const steps = [
    // the first move, then more at the same place (the shift only grows)
    [2, 3, [25], 5],
    [2, 3, [26], 1],
    [2, 3, [], -1],
    // a place after the shift's start: the items between stand where they are
    [4, 4, [61], 2],
    // a place before it: the items between are held apart by the old shift
    [1, 2, [12, 13], 3],
    // the end of the list, and its start
    [7, 8, [], 0],
    [0, 0, [0], 1],
  ];
  let plain = at([10, 20, 30, 40, 50, 60, 70, 80]);
  let list = ShiftedList.of(plain, movedRange);
  for (const [a, b, middle, delta] of steps) {
    const found = at(middle);
    plain = plain.slice(0, a).concat(found, plain.slice(b).map((range) => movedRange(range, delta)));
    list = list.spliced(a, b, found, delta);
    assert.deepEqual(starts(list), plain.map((range) => range.start), `after ${JSON.stringify([a, b, middle, delta])}`);
    for (let i = 0; i < plain.length; i++) assert.deepEqual(list.at(i), plain[i], `item ${i}`);
  }
});

test("a long list (held in many chunks) spliced at random places holds what a plain array would", () => {
  let seed = 11;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  let plain = at(Array.from({ length: 3000 }, (_, i) => i * 10));
  let list = ShiftedList.of(plain, movedRange);
  let place = 0;
  for (let step = 0; step < 300; step++) {
    // Runs of edits near one place, and jumps far away.
    const a = step % 7 === 0 ? random(plain.length + 1) : Math.min(plain.length, Math.max(0, place + random(5) - 2));
    const b = Math.min(plain.length, a + (random(3) === 0 ? random(600) : random(2)));
    const middle = at(Array.from({ length: random(4) === 0 ? random(700) : random(3) }, (_, k) => -k));
    const delta = random(21) - 10;
    plain = plain.slice(0, a).concat(middle, plain.slice(b).map((range) => movedRange(range, delta)));
    list = list.spliced(a, b, middle, delta);
    place = a;
    assert.equal(list.length, plain.length, `length after step ${step}`);
    for (let k = 0; k < 40; k++) {
      const i = random(plain.length);
      assert.deepEqual(list.at(i), plain[i], `step ${step}, item ${i}`);
    }
  }
  assert.deepEqual(starts(list), plain.map((range) => range.start));
});

test("an edit far from the one before moves only the items around it, not every item between the two", () => {
  const rows = 200_000;
  let moves = 0;
  const counted = (item, delta) => {
    moves++;
    return item + delta;
  };
  let plain = Array.from({ length: rows }, (_, i) => i * 40);
  let list = ShiftedList.of(plain, counted);
  // An edit near the start, then one near the end, then one near the start again (as typing at the top, the end and the top).
  for (const [a, b, middle, delta] of [[3, 3, [125], 7], [rows - 10, rows - 9, [], -3], [5, 6, [205, 206], 9]]) {
    moves = 0;
    list = list.spliced(a, b, middle, delta);
    plain = plain.slice(0, a).concat(middle, plain.slice(b).map((start) => start + delta));
    assert.ok(moves < 1_000, `the edit at ${a} moved ${moves} items one by one`);
  }
  assert.deepEqual(list.slice(), plain);
});

test("a splice leaves the list it was made from as it was", () => {
  const first = ShiftedList.of(at([10, 20, 30]), movedRange);
  const second = first.spliced(1, 2, at([21]), 4);
  const third = second.spliced(0, 1, [], -2);
  assert.deepEqual(starts(first), [10, 20, 30]);
  assert.deepEqual(starts(second), [10, 21, 34]);
  assert.deepEqual(starts(third), [19, 32]);
});

test("ranges are found by range in a shifted list", () => {
  const list = ShiftedList.of([{ start: 0, end: 4 }, { start: 10, end: 20 }, { start: 30, end: 31 }], movedRange).spliced(1, 1, [], 100);
  // Now 0..4, 110..120, 130..131.
  const cases = [
    [0, 1, [0]],
    [4, 110, []],
    [4, 111, [110]],
    [119, 131, [110, 130]],
    [131, Infinity, []],
    [0, Infinity, [0, 110, 130]],
  ];
  for (const [from, to, expected] of cases) assert.deepEqual(rangesIn(list, from, to).map((range) => range.start), expected, `${from}..${to}`);
  assert.equal(firstEndingAfter(list, 120), 2);
});
