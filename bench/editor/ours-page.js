// The page's editor for the benchmark: the editor's own test page (the real
// editor with a stand-in tab list), driven through the benchmark's small api.
import { placeIn } from "./page-rows.js";
import "../../web/editor/testing/page.ts";

const api = window.pavixEditorTest;
let sequence = 0;

window.benchEditor = {
  name: "Pavix editor",
  setText(text, extension = "js") {
    api.open(`/bench/file-${++sequence}.${extension}`, text);
  },
  coloured() {
    return document.querySelector("#highlight-layer .syntax-line span[class^=hljs]") !== null;
  },
  caretTo(where) {
    const tab = api.active();
    const editor = document.getElementById("editor");
    const text = tab.text;
    const pos = placeIn(text, where);
    editor.focus();
    editor.setSelectionRange(pos, pos);
    tab.selectionStart = tab.selectionEnd = pos;
    api.editor.parts.layout.revealCaret(text, pos);
    const m = api.editor.parts.metrics.get();
    const row = tab.text.slice(0, pos).split("\n").length;
    editor.scrollTop = Math.max(0, m.paddingTop + (row - 1) * m.lineHeight - 200);
    api.editor.parts.edits.syncSelection();
  },
  scroller: () => document.getElementById("editor"),
  text: () => api.active().text,
  rows: () => api.layerRows().highlight,
};
