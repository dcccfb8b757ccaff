// In light mode an edit's caret reveal reads the view's place in the frame
// after the key, not in the key's own task: a read of the text area's layout
// right after the edit makes the engine lay out the window's text there and
// again in the frame. The caret still ends in view at the bottom of the view.
import test from "node:test";
import assert from "node:assert/strict";
import { openEditorPage, settle } from "./testing/session.mjs";

const session = await openEditorPage();
const { page, run } = session;
test.after(() => session.close());

const text = Array.from({ length: 3000 }, (_, i) => `function step${i}(value) {\n  return value * ${i};\n}`).join("\n") + "\n";

/// Puts the caret at the end of the last row wholly in view (an indented one), so a new row lies below the view.
async function caretAtBottomRow() {
  return run(() => {
    const editor = document.getElementById("editor");
    editor.focus();
    editor.scrollTop = 0;
    const style = getComputedStyle(editor);
    const pitch = parseFloat(style.lineHeight);
    const last = Math.floor((editor.clientHeight - parseFloat(style.paddingTop)) / pitch);
    const value = editor.value;
    let row = last;
    let start = 0;
    const rowStart = (r) => {
      let at = 0;
      for (let i = 1; i < r; i++) at = value.indexOf("\n", at) + 1;
      return at;
    };
    while (row > 1 && !value.startsWith("  ", (start = rowStart(row)))) row--;
    const end = value.indexOf("\n", start);
    editor.setSelectionRange(end, end);
    editor.dispatchEvent(new Event("select"));
    return row;
  });
}

/// Notes every read of the text area's layout from the key's event until the frame after it.
async function spyOnLayoutReads() {
  await run(() => {
    const editor = document.getElementById("editor");
    const reads = [];
    const state = { phase: "before", reads, restore: [] };
    window.__layoutReads = state;
    const wrap = (owner, name) => {
      const d = Object.getOwnPropertyDescriptor(owner, name);
      if (!d) return;
      state.restore.push(() => Object.defineProperty(owner, name, d));
      const note = function () {
        if (this === editor && state.phase === "key") reads.push(name);
      };
      if (d.get) Object.defineProperty(owner, name, { ...d, get() { note.call(this); return d.get.call(this); } });
      else Object.defineProperty(owner, name, { ...d, value(...args) { note.call(this); return d.value.apply(this, args); } });
    };
    for (const name of ["clientHeight", "clientWidth", "scrollLeft", "scrollWidth", "getBoundingClientRect"]) wrap(Element.prototype, name);
    wrap(HTMLElement.prototype, "offsetHeight");
    // The text area's own scroll position in document terms (light mode's window gives it).
    for (const name of ["scrollTop", "scrollHeight"]) wrap(editor, name);
    // From each change of the text area (the engine's typing, or the editor's
    // own write of the window) until the frame after it.
    const changed = () => {
      if (state.phase === "key") return;
      state.phase = "key";
      requestAnimationFrame(() => (state.phase = "frame"));
    };
    const onInput = () => changed();
    // Scroll events are sent in the frame, ahead of its animation callbacks.
    const onScroll = () => state.phase === "key" && (state.phase = "frame");
    window.addEventListener("input", onInput, true);
    window.addEventListener("scroll", onScroll, true);
    state.restore.push(() => window.removeEventListener("input", onInput, true), () => window.removeEventListener("scroll", onScroll, true));
    for (const name of ["setRangeText", "value"]) {
      const d = Object.getOwnPropertyDescriptor(editor, name);
      state.restore.push(() => Object.defineProperty(editor, name, d));
      if (d.value) Object.defineProperty(editor, name, { ...d, value(...args) { d.value.apply(this, args); changed(); } });
      else Object.defineProperty(editor, name, { ...d, set(v) { d.set.call(this, v); changed(); } });
    }
  });
}

async function stopSpying() {
  return run(() => {
    const state = window.__layoutReads;
    for (const undo of state.restore.reverse()) undo();
    return state.reads;
  });
}

/// Whether the caret's row lies inside the view.
async function caretInView() {
  return run(() => {
    const editor = document.getElementById("editor");
    const style = getComputedStyle(editor);
    const pitch = parseFloat(style.lineHeight);
    const top = parseFloat(style.paddingTop) + (editor.value.slice(0, editor.selectionEnd).split("\n").length - 1) * pitch;
    // At least the row's upper half is shown: the row below the view's last is not.
    return top >= editor.scrollTop && top + pitch / 2 <= editor.scrollTop + editor.clientHeight;
  });
}

test("in light mode Enter at the bottom of the view, its undo and its redo read no layout before the frame and keep the caret in view", async () => {
  await run((api, body) => api.open("/w/light-reveal.js", body, { lightweightMode: true }), text);
  await settle(page, 200);
  assert.equal(await run(() => document.querySelector(".editor-area").dataset.lightweightMode), "true");
  const row = await caretAtBottomRow();
  await settle(page, 100);
  assert.ok(row > 5, `the caret's row is near the bottom of the view: ${row}`);
  const rows = () => run(() => document.getElementById("editor").value.split("\n").length);
  const before = await rows();
  const cases = [
    { key: "Enter", rows: before + 1 },
    { key: "Control+z", rows: before },
    { key: "Control+Shift+z", rows: before + 1 },
  ];
  for (const { key, rows: expected } of cases) {
    await spyOnLayoutReads();
    await page.keyboard.press(key);
    await settle(page, 150);
    const reads = await stopSpying();
    assert.equal(await rows(), expected, `${key}: the document's rows`);
    assert.deepEqual(reads, [], `${key}: reads of the text area's layout before the frame`);
    assert.ok(await caretInView(), `${key}: the caret is in view`);
  }
});
