import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const large = await load("../documents/large-file.ts");

test("the size from which a file is large", () => {
  const cases = [
    [3145727, false],
    [3145728, true],
    [50 * 1024 * 1024, true],
    [0, false],
    [NaN, false],
    [Infinity, false],
    ["4000000", false],
    [null, false],
  ];
  for (const [size, isLarge] of cases) assert.equal(large.isLargeFileSize(size), isLarge, String(size));
});

test("size texts", () => {
  const cases = [
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.00 KB"],
    [1536, "1.50 KB"],
    [10 * 1024, "10.0 KB"],
    [1048575, "1024.0 KB"],
    [3145728, "3.00 MB"],
    [52428800, "50.0 MB"],
    [1610612736, "1.50 GB"],
    [5 * 1024 ** 4, "5120.0 GB"],
  ];
  for (const [bytes, text] of cases) assert.equal(large.formatByteSize(bytes), text, String(bytes));
});

test("light mode switches the costly features off for its record only", () => {
  const off = large.renderFeaturesFor({ lightweightMode: true }, true);
  assert.ok(Object.values(off).every((on) => on === false), JSON.stringify(off));
  const on = large.renderFeaturesFor({ lightweightMode: false }, true);
  assert.ok(Object.values(on).every((value) => value === true), JSON.stringify(on));
  assert.equal(large.renderFeaturesFor({ lightweightMode: false }, false).minimap, false, "the minimap setting still applies");
  assert.equal(large.renderFeaturesFor(null, true).syntaxColouring, false);
});

test("a second question answers the pending one as cancelled", async () => {
  const choice = new large.PendingChoice();
  const first = choice.ask();
  const second = choice.ask();
  assert.equal(await first, null);
  assert.ok(choice.pending);
  assert.equal(choice.answer("lightweight"), true);
  assert.equal(await second, "lightweight");
  assert.equal(choice.answer("normal"), false, "nothing is pending any more");
});
