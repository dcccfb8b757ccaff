import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { firstReached } = await load("sorted-search.ts");

test("the first index a monotone test holds at, within the range asked", () => {
  const values = [1, 3, 3, 5, 8];
  const cases = [
    // from, to, threshold, expected: first index whose value is >= threshold
    [0, 5, 0, 0],
    [0, 5, 3, 1],
    [0, 5, 4, 3],
    [0, 5, 8, 4],
    [0, 5, 9, 5],
    [2, 5, 0, 2],
    [1, 3, 9, 3],
    [3, 3, 0, 3],
  ];
  for (const [from, to, threshold, expected] of cases) {
    assert.equal(firstReached(from, to, (i) => values[i] >= threshold), expected, `${from}..${to} >= ${threshold}`);
  }
  // Only indexes inside the range are tested.
  const asked = [];
  firstReached(2, 4, (i) => (asked.push(i), false));
  assert.ok(asked.every((i) => i >= 2 && i < 4), String(asked));
});
