// Input-method composition on the editor's test page. Only Chromium's
// protocol can send composition events; everything else of the editor's
// page runs in the application's own engine (tests/e2e).
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";
import { pageDriver } from "./testing/page-driver.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const { open, state, clickAt } = pageDriver(session, settle);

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
