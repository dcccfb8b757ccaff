// A tab's entry on the editor's test page reads the view before it writes
// the text area's text and the layers, and reads layout again only once they
// are all written: the engine then lays them out together, once, not each
// after its own write.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const text = Array.from({ length: 400 }, (_, i) => `function step${i}(value) { return value * ${i}; } // row ${i}`).join("\n") + "\n";

test("an entry reads no layout between its writes of the text and the layers", async () => {
  await run((api) => api.editor.showEmpty());
  await settle(page, 60);
  const steps = await run((api, body) => {
    const editor = api.editor.parts.el.editor;
    const value = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value");
    const steps = [];
    const restore = [];
    const spy = (proto, name, label) => {
      const d = Object.getOwnPropertyDescriptor(proto, name);
      restore.push(() => Object.defineProperty(proto, name, d));
      if (label === "write") {
        Object.defineProperty(proto, name, { ...d, set(v) { if (this.matches(".line-numbers-view, .highlight-layer-view")) steps.push(`write ${this.className}`); return d.set.call(this, v); } });
        return;
      }
      const wrap = (fn) => function (...args) {
        steps.push(value.get.call(editor).length ? `read ${name} of ${this.id || this.className}` : "read before the text");
        return fn.apply(this, args);
      };
      if (d.get) Object.defineProperty(proto, name, { ...d, get: wrap(d.get) });
      else Object.defineProperty(proto, name, { ...d, value: wrap(d.value) });
    };
    spy(Element.prototype, "innerHTML", "write");
    for (const name of ["clientHeight", "clientWidth", "scrollWidth", "scrollHeight", "getBoundingClientRect"]) spy(Element.prototype, name, "read");
    spy(HTMLElement.prototype, "offsetHeight", "read");
    try {
      api.open("/w/entry.js", body);
    } finally {
      for (const undo of restore) undo();
    }
    return steps;
  }, text);
  const writes = steps.map((step, i) => (step.startsWith("write") ? i : -1)).filter((i) => i >= 0);
  assert.ok(steps.some((step) => step.startsWith("write line-numbers")) && steps.some((step) => step.startsWith("write highlight-layer")), `the gutter and the highlight layer are written: ${steps.join(", ")}`);
  const lastWrite = Math.max(...writes);
  const early = steps.slice(0, lastWrite).filter((step) => step.startsWith("read") && step !== "read before the text");
  assert.deepEqual(early, [], `reads between the text's write and the layers' last write: ${steps.join(", ")}`);
  await page.waitForFunction(() => !window.pavixEditorTest.editor.parts.views.entering);
  // The minimap's strips follow the entry's first paint.
  await run(() => new Promise((resolve) => requestAnimationFrame(() => resolve(true))));
  await settle(page, 100);
  const rows = await run((api) => api.rowMismatches());
  assert.deepEqual(rows, [], "the layers hold the document's rows");
});
