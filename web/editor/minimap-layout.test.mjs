import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const m = await load("minimap-layout.ts");

test("minimap scale and content height", () => {
  const cases = [
    // rows, track, scale, content height, track scrolls
    [100, 600, 1, 400, false],
    [500, 600, 0.3, 600, false],
    [5000, 600, 0.15, 3000, true],
  ];
  for (const [rows, track, scale, content, scrolls] of cases) {
    const layout = m.minimapLayout(rows, track, rows * 24.75, 600, rows * 24.75 - 600);
    assert.ok(Math.abs(layout.scale - scale) < 1e-9, `${rows} rows scale ${layout.scale}`);
    assert.ok(Math.abs(layout.contentHeight - content) < 1e-6, `${rows} rows content ${layout.contentHeight}`);
    assert.equal(layout.maxTrackScroll > 0, scrolls, `${rows} rows`);
  }
  const middle = m.minimapLayout(5000, 600, 100_000, 1000, 49_500);
  assert.ok(Math.abs(middle.trackScroll - (middle.viewportTop + middle.viewportHeight / 2 - 300)) < 1e-9, "the box stays centred");
  assert.equal(m.minimapLayout(10, 600, 300, 600, 0).viewportHeight, 40, "the box is the content when all is visible");
});

test("text contrast grows as the rows shrink", () => {
  assert.equal(m.contrastMultiplier(0.5), 1);
  assert.ok(Math.abs(m.contrastMultiplier(0.3) - (1 + 0.3 * Math.log2(0.32 / 0.3))) < 1e-12);
  assert.equal(m.contrastMultiplier(0.0001), 2);
  assert.deepEqual(m.minimapTextColour("#000000", "#808080", 1), { colour: "#808080", multiplier: 1 });
  assert.equal(m.minimapTextColour("#000000", "#808080", 0.01).colour, "#FFFFFF");
  assert.deepEqual(m.minimapTextColour("nope", "#808080", 0.01), { colour: "#808080", multiplier: 1 });
});
