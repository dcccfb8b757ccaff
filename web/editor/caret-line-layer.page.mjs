// The caret-line editor's editing line layer on the editor's test page: it
// reads the view before it writes its row, so the engine lays the new row
// out once (at the frame), not once for the reads and again at the frame.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";
import { pageDriver } from "./testing/page-driver.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const { open, clickAt } = pageDriver(session, settle);

test("the editing line layer reads the view before it writes the caret's row", async () => {
  await open("/w/layer.js", "const a = [1, 2];\nconst b = { c: a };\n");
  await clickAt(2, 6);
  await page.keyboard.type("x");
  await settle(page, 60);
  const seen = await run((api) => {
    const parts = api.editor.parts;
    const layer = parts.el.editingLine;
    const editor = parts.el.editor;
    const steps = [];
    const own = (target, name) => Object.getOwnPropertyDescriptor(target, name);
    const spy = (target, name, label) => {
      let proto = target;
      while (proto && !own(proto, name)) proto = Object.getPrototypeOf(proto);
      const d = own(proto, name);
      const kept = own(target, name);
      Object.defineProperty(target, name, {
        configurable: true,
        get() { if (label !== "write") steps.push(label); return d.get.call(this); },
        set(value) { if (label === "write") steps.push(label); d.set.call(this, value); },
      });
      return () => (kept ? Object.defineProperty(target, name, kept) : delete target[name]);
    };
    const undo = [spy(layer, "innerHTML", "write"), spy(editor, "scrollTop", "read"), spy(editor, "clientWidth", "read"), spy(editor, "scrollLeft", "read")];
    try {
      parts.caretLine.refreshEditingLineLayer(api.active().text);
    } finally {
      for (const restore of undo) restore();
    }
    return { steps, row: layer.textContent, expected: api.active().text.split("\n")[1], hidden: layer.hidden };
  });
  assert.equal(seen.hidden, false);
  assert.equal(seen.row, seen.expected);
  assert.match(seen.row, /x/);
  const written = seen.steps.indexOf("write");
  assert.ok(written >= 0, "the row is written");
  assert.deepEqual(seen.steps.slice(written + 1).filter((step) => step === "read"), [], `no read of the view after the row is written: ${seen.steps.join(", ")}`);
});
