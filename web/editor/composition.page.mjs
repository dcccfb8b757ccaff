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

test("a composition at several carets is previewed at each and committed at each as one step", async () => {
  await open("/w/ime-carets.txt", "ab ab ab");
  await run((api) => {
    const editor = document.getElementById("editor");
    editor.focus();
    editor.setSelectionRange(0, 2);
    api.addNextMatch();
    api.addNextMatch();
  });
  await settle(page, 60);
  // Typing replaces every selection: three carets after "x".
  await page.keyboard.type("x");
  await settle(page, 60);
  assert.equal((await state()).text, "x x x");
  const undoBefore = (await state()).undo.undo;
  const cdp = await session.context.newCDPSession(page);
  await cdp.send("Input.imeSetComposition", { text: "に", selectionStart: 1, selectionEnd: 1 });
  await cdp.send("Input.imeSetComposition", { text: "にほ", selectionStart: 2, selectionEnd: 2 });
  await settle(page, 60);
  // The preview is drawn at every caret; the document itself is unchanged until the end.
  assert.deepEqual(
    await run(() => [...document.querySelectorAll("#highlight-layer .multi-composition-preview")].map((s) => s.textContent)),
    ["にほ", "にほ", "にほ"],
  );
  assert.equal((await state()).text, "x x x");
  await cdp.send("Input.insertText", { text: "日本" });
  await settle(page, 60);
  let s = await state();
  assert.equal(s.text, "x日本 x日本 x日本");
  assert.equal(s.undo.undo, undoBefore + 1);
  await settle(page, 200);
  assert.equal(await run((api) => api.rowText(1)), "x日本 x日本 x日本");
  // Still three carets: the next key goes in at each.
  await page.keyboard.type("!");
  await settle(page, 60);
  assert.equal((await state()).text, "x日本! x日本! x日本!");
  await page.keyboard.press("Control+z");
  await page.keyboard.press("Control+z");
  s = await state();
  assert.equal(s.text, "x x x");
  await cdp.detach();
});
