// The contents tree's width: the stored value, the bound a preview allows and the keys.
import { test } from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const width = await load("../preview/outline-width.ts");

test("a stored width loads clamped, or as 224 when unusable", () => {
  const rows = [[null, 224], ["100", 224], ["139.9", 224], ["abc", 224], ["", 224], ["Infinity", 224], ["140", 140], ["300.5", 300.5], ["900", 520]];
  for (const [stored, expected] of rows) assert.equal(width.storedOutlineWidth(stored), expected, String(stored));
});

test("the bound follows the preview's width; the keys step, jump and ignore the rest", () => {
  assert.deepEqual([1200, 680, 500, 300, 0].map(width.outlineUpperBound), [520, 520, 340, 140, 140]);
  const keys = [["ArrowLeft", 208], ["ArrowRight", 240], ["Home", 140], ["End", 520], ["a", null], ["ArrowUp", null]];
  for (const [key, expected] of keys) assert.equal(width.widthAfterKey(key, 224), expected, key);
});
