// The pane's size observer on the editor's test page: a tab entered into the
// empty editor (its pane hidden until then) is laid out once by the entry,
// not again by the observer; a real resize still lays the layers out again,
// and in the wrap mode measures the rows again.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";
import { pageDriver } from "./testing/page-driver.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const { open } = pageDriver(session, settle);

const rows = (count, width) => Array.from({ length: count }, (_, i) => `const row${i} = "${"x".repeat(width)}";`).join("\n") + "\n";

/// Counts the layer moves and caret-line placements made after the entry ended.
const countAfterEntry = () =>
  run((api) => {
    const parts = api.editor.parts;
    const counts = (window.__afterEntry = { layers: 0, caretLine: 0 });
    const syncLayers = parts.layout.syncLayers.bind(parts.layout);
    const show = parts.caretLine.show.bind(parts.caretLine);
    parts.layout.syncLayers = (...args) => {
      if (!parts.views.entering) counts.layers++;
      return syncLayers(...args);
    };
    parts.caretLine.show = (...args) => {
      if (!parts.views.entering) counts.caretLine++;
      return show(...args);
    };
    return true;
  });

const frames = (count) => run((api, n) => new Promise((resolve) => {
  const next = (left) => (left ? requestAnimationFrame(() => next(left - 1)) : resolve(true));
  next(n);
}), count);

test("a tab entered into the empty editor is laid out by its entry alone", async () => {
  await run((api) => api.editor.showEmpty());
  await settle(page, 60);
  assert.equal(await run(() => document.querySelector(".editor-pane").offsetWidth), 0, "the empty editor hides its pane");
  await countAfterEntry();
  await run((api, text) => api.open("/w/entered.js", text), rows(300, 40));
  await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
  await frames(4);
  const seen = await run(() => window.__afterEntry);
  // The entry's own selection sync places the caret-line editor once.
  assert.deepEqual(seen, { layers: 0, caretLine: 1 }, "after the entry, no second pass over the layers");
  assert.equal(await run(() => document.getElementById("input-line-editor").hidden), false);
});

test("a real resize lays the layers out again, and the wrap mode measures its rows again", async () => {
  await page.setViewportSize({ width: 1000, height: 600 });
  await run((api) => api.setLineWrap("wrap"));
  await open("/w/wrapped.js", rows(40, 150));
  await settle(page, 200);
  const heights = () => run(() => {
    const number = document.querySelector("#line-numbers .line-number");
    const row = document.querySelector("#highlight-layer .syntax-line");
    return { number: number.getBoundingClientRect().height, row: row.getBoundingClientRect().height };
  });
  const before = await heights();
  await countAfterEntry();
  await page.setViewportSize({ width: 700, height: 500 });
  await frames(3);
  await settle(page, 200);
  const after = await heights();
  assert.ok((await run(() => window.__afterEntry)).layers >= 1, "the resize moved the layers");
  assert.ok(after.row > before.row, `the narrower pane wraps the row onto more lines (${before.row} -> ${after.row})`);
  assert.ok(Math.abs(after.number - after.row) < 1, `the row's number takes its new height (${after.number} for ${after.row})`);
  await run((api) => api.setLineWrap("scroll"));
});
