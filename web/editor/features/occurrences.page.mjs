// The marks of the selected text's other occurrences on the editor's test
// page: made from the rows near the view, which is read only when a
// selection may have occurrences (a read of the view lays the page out).
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "../testing/session.mjs";
import { pageDriver } from "../testing/page-driver.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const { open, clickAt } = pageDriver(session, settle);

/// The passing marks of the active text, with how often the view was read for them.
const passingMarks = () =>
  run((api) => {
    const layout = api.editor.parts.layout;
    const read = layout.visibleRowRange;
    let reads = 0;
    layout.visibleRowRange = function (...args) {
      reads++;
      return read.apply(this, args);
    };
    try {
      const found = api.editor.parts.features.transientDecorations(api.active().text);
      return { reads, kinds: found.decorations.map((d) => d.className) };
    } finally {
      layout.visibleRowRange = read;
    }
  });

test("a caret alone reads nothing of the view for occurrence marks; a selected word found twice is marked", async () => {
  await open("/w/occurrences.js", "alpha beta\nalpha gamma\n");
  await clickAt(1, 3);
  assert.deepEqual(await passingMarks(), { reads: 0, kinds: [] });
  await page.keyboard.type("x");
  await settle(page, 60);
  assert.deepEqual(await passingMarks(), { reads: 0, kinds: [] }, "after a typed key");
  await page.keyboard.press("Backspace");
  await page.keyboard.press("Home");
  await page.keyboard.press("Shift+End");
  await page.keyboard.press("Shift+ArrowLeft");
  for (let i = 0; i < 4; i++) await page.keyboard.press("Shift+ArrowLeft");
  await settle(page, 60);
  const marks = await passingMarks();
  assert.ok(marks.reads >= 1, "a selection reads the view");
  assert.deepEqual(marks.kinds, ["match-occurrence", "match-occurrence"]);
});
