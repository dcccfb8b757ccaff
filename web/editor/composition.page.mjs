// Input-method composition on the editor's test page. Only Chromium's
// protocol can send composition events; everything else of the editor's
// page runs in the application's own engine (tests/e2e).
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

async function open(path, text, options) {
  await run((api, p, t, o) => api.open(p, t, o), path, text, options ?? {});
  await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
  await settle(page, 30);
}

const state = () =>
  run((api) => ({
    text: api.active().text,
    start: api.active().selectionStart,
    end: api.active().selectionEnd,
    focus: document.activeElement?.id ?? "",
    caretLineHidden: document.getElementById("input-line-editor").hidden,
    rows: api.layerRows(),
    undo: api.undoDepth(),
  }));

async function clickAt(row, column, options) {
  const { x, y } = await run((api, r, c) => api.point(r, c), row, column);
  await page.mouse.click(x, y, options);
  await settle(page, 60);
}

test("an input-method composition is one undo step; a cancelled one records none", async () => {
  await open("/w/ime.txt", "abc");
  await clickAt(1, 3);
  const cdp = await session.context.newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "に", selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.imeSetComposition", { text: "にほ", selectionStart: 2, selectionEnd: 2 });
  await cdp.send("Input.imeSetComposition", { text: "日本", selectionStart: 2, selectionEnd: 2 });
  await cdp.send("Input.insertText", { text: "日本" });
  await settle(page, 60);
  let s = await state();
  assert.equal(s.text, "abc日本");
  assert.equal(s.undo.undo, 1);
  await settle(page, 200);
  assert.equal(await run((api) => api.rowText(1)), "abc日本");
  await cdp.send("Input.imeSetComposition", { text: "か", selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.imeSetComposition", { text: "", selectionStart: 0, selectionEnd: 0 });
  await settle(page, 60);
  s = await state();
  assert.deepEqual([s.text, s.undo.undo], ["abc日本", 1]);
  await page.keyboard.press("Control+z");
  assert.equal((await state()).text, "abc");
  await cdp.detach();
});
