import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const placement = await loadShell("placement.ts");

const rect = (left, top, width, height) => ({ left, top, width, height, right: left + width, bottom: top + height });

test("popovers sit under their button, kept inside the window", () => {
  const cases = [
    ["under the button", rect(100, 5, 34, 30), 300, { width: 1000, height: 720 }, { left: 100, top: 42 }],
    ["near the right edge", rect(950, 5, 34, 30), 300, { width: 1000, height: 720 }, { left: 692, top: 42 }],
    ["no width yet counts 320", rect(950, 5, 34, 30), 0, { width: 1000, height: 720 }, { left: 672, top: 42 }],
    ["wider than the window", rect(50, 5, 34, 30), 900, { width: 500, height: 720 }, { left: 8, top: 42 }],
    ["left of the window", rect(-20, 5, 34, 30), 100, { width: 500, height: 720 }, { left: 8, top: 42 }],
    ["short window", rect(100, 90, 34, 30), 200, { width: 800, height: 150 }, { left: 100, top: 70 }],
    ["very short window", rect(100, 40, 34, 30), 200, { width: 800, height: 60 }, { left: 100, top: 8 }],
  ];
  for (const [name, button, width, viewport, expected] of cases) {
    assert.deepEqual(placement.popoverPosition(button, width, viewport), expected, name);
  }
});

test("tooltips are centred below their element and shifted inside the window", () => {
  assert.deepEqual(placement.tooltipPosition(rect(100, 10, 40, 20), 60, { width: 800, height: 600 }), { left: 90, top: 38 });
  assert.deepEqual(placement.tooltipPosition(rect(920, 10, 74, 30), 120, { width: 1000, height: 600 }), { left: 872, top: 48 });
  assert.deepEqual(placement.tooltipPosition(rect(0, 10, 20, 20), 120, { width: 1000, height: 600 }), { left: 8, top: 38 });
});

test("context menus open at the pointer, 8px inside every edge", () => {
  const menu = { width: 184, height: 200 };
  const view = { width: 800, height: 600 };
  assert.deepEqual(placement.contextMenuPosition({ x: 100, y: 100 }, menu, view), { left: 100, top: 100 });
  assert.deepEqual(placement.contextMenuPosition({ x: 790, y: 590 }, menu, view), { left: 608, top: 392 });
  assert.deepEqual(placement.contextMenuPosition({ x: 2, y: 1 }, menu, view), { left: 8, top: 8 });
});

test("the toolbar's scroll buttons follow its overflow and position", () => {
  const cases = [
    [{ scrollWidth: 900, clientWidth: 900, scrollLeft: 0 }, { overflowing: false }],
    [{ scrollWidth: 901, clientWidth: 900, scrollLeft: 0 }, { overflowing: false }],
    [{ scrollWidth: 1200, clientWidth: 900, scrollLeft: 0 }, { overflowing: true, leftDisabled: true, rightDisabled: false }],
    [{ scrollWidth: 1200, clientWidth: 900, scrollLeft: 150 }, { overflowing: true, leftDisabled: false, rightDisabled: false }],
    [{ scrollWidth: 1200, clientWidth: 900, scrollLeft: 299.5 }, { overflowing: true, leftDisabled: false, rightDisabled: true }],
  ];
  for (const [frame, expected] of cases) {
    const state = placement.toolbarScrollState(frame);
    for (const [field, value] of Object.entries(expected)) assert.equal(state[field], value, `${JSON.stringify(frame)} ${field}`);
  }
  assert.equal(placement.toolbarScrollStep(100), 120);
  assert.equal(placement.toolbarScrollStep(901), 720);
});

test("wheel turns scroll an overflowing strip by the larger delta unless Ctrl is held", () => {
  const strip = { scrollWidth: 1200, clientWidth: 600 };
  assert.equal(placement.horizontalWheelDelta({ deltaX: 0, deltaY: 100, ctrlKey: false }, strip), 100);
  assert.equal(placement.horizontalWheelDelta({ deltaX: -40, deltaY: 10, ctrlKey: false }, strip), -40);
  assert.equal(placement.horizontalWheelDelta({ deltaX: 0, deltaY: 100, ctrlKey: true }, strip), 0);
  assert.equal(placement.horizontalWheelDelta({ deltaX: 0, deltaY: 100, ctrlKey: false }, { scrollWidth: 601, clientWidth: 600 }), 0);
});
