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
  // Half way down a long document the track scrolls so the box's middle is the track's middle.
  const middle = m.minimapLayout(5000, 600, 100_000, 1000, 49_500);
  const boxMiddleOnTrack = middle.viewportTop + middle.viewportHeight / 2 - middle.trackScroll;
  assert.ok(Math.abs(boxMiddleOnTrack - 300) < 1e-9, `the box's middle shows at ${boxMiddleOnTrack}`);
  assert.equal(m.minimapLayout(10, 600, 300, 600, 0).viewportHeight, 40, "the box is the content when all is visible");
});

test("text contrast grows as the rows shrink", () => {
  for (const scale of [1, 0.5, 0.32]) assert.equal(m.contrastMultiplier(scale), 1, `rows at ${scale} keep their colour`);
  const shrinking = [0.31, 0.3, 0.2, 0.1, 0.05];
  const multipliers = shrinking.map((scale) => m.contrastMultiplier(scale));
  assert.ok(multipliers[0] > 1 && multipliers[0] < 1.05, `just below the threshold the change is small (${multipliers[0]})`);
  for (let i = 1; i < multipliers.length; i++) assert.ok(multipliers[i] > multipliers[i - 1], `smaller rows, more contrast: ${multipliers}`);
  assert.ok(multipliers.every((value) => value < 2), `below the cap: ${multipliers}`);
  for (const scale of [0.01, 0.0001, 0]) assert.equal(m.contrastMultiplier(scale), 2, `capped at ${scale}`);
  assert.deepEqual(m.minimapTextColour("#000000", "#808080", 1), { colour: "#808080", multiplier: 1 });
  assert.equal(m.minimapTextColour("#000000", "#808080", 0.01).colour, "#FFFFFF");
  assert.deepEqual(m.minimapTextColour("nope", "#808080", 0.01), { colour: "#808080", multiplier: 1 });
});
