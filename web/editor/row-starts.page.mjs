// A key in a file of many rows on the editor's test page: the row split
// carried across the edit answers its lookups from its chunks, so the
// redraw of the edited rows in the key's input handler does not make the
// split's whole array of row starts (one array of every row, made anew per
// text).
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";
import { pageDriver } from "./testing/page-driver.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const { open, clickAt } = pageDriver(session, settle);

test("keys in a long file make no whole array of row starts", async () => {
  const rows = Array.from({ length: 3000 }, (_, i) => `const value${i} = [${i}, "text ${i}"];`);
  rows[40] = `const longest = "${"x".repeat(120)}";`;
  await open("/w/rows.js", rows.join("\n") + "\n");
  await clickAt(12, 5);
  await settle(page, 200);
  await run(() => {
    // Counted only inside the input event's handlers (between a listener of
    // the window's capture and one of its bubbling): work left to timers
    // after the key is not this test's concern.
    const made = [];
    let inInput = false;
    const enter = () => (inInput = true);
    const leave = () => (inInput = false);
    window.addEventListener("input", enter, true);
    window.addEventListener("input", leave, false);
    const from = Float64Array.from;
    window.__rowArrays = made;
    window.__restoreRowArrays = () => {
      Float64Array.from = from;
      window.removeEventListener("input", enter, true);
      window.removeEventListener("input", leave, false);
    };
    Float64Array.from = function (items, ...rest) {
      if (inInput) made.push(items.length);
      return from.call(this, items, ...rest);
    };
  });
  try {
    for (const key of ["x", "y", "Backspace"]) {
      await page.keyboard.press(key);
      await settle(page, 60);
    }
  } finally {
    await run(() => window.__restoreRowArrays());
  }
  const seen = await run((api) => ({ made: window.__rowArrays.filter((length) => length >= 3000), row: api.active().text.split("\n")[11] }));
  assert.equal(seen.row.length, rows[11].length + 1, `the keys reached the row: ${seen.row}`);
  assert.deepEqual(seen.made, [], "arrays of every row's start made during the keys");
});
