import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { selectionAfterRangeText } = await load("input-text.ts");

test("a range replacement held in part leaves the selection by its mode; a selection inside the range goes after it", () => {
  // Replacing [10, 20) with 4 characters; the selection was [5, 25) or [12, 15).
  const wide = { start: 5, end: 25, direction: "backward" };
  const inside = { start: 12, end: 15, direction: "forward" };
  const cases = [
    [wide, "select", { start: 10, end: 14, direction: "forward" }],
    [wide, "start", { start: 10, end: 10, direction: "none" }],
    [wide, "end", { start: 14, end: 14, direction: "none" }],
    [wide, "preserve", { start: 5, end: 19, direction: "backward" }],
    [inside, "preserve", { start: 14, end: 14, direction: "forward" }],
  ];
  for (const [selection, mode, expected] of cases) assert.deepEqual(selectionAfterRangeText(selection, 10, 20, 4, mode), expected, `${mode} of ${JSON.stringify(selection)}`);
});
