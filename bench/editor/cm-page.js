// The baseline editor for the benchmark: CodeMirror 6 with its basic setup
// and JavaScript language, driven through the same small api as the page's editor.
import { EditorView, basicSetup } from "codemirror";
import { EditorState } from "@codemirror/state";
import { placeIn } from "./page-rows.js";
import { javascript } from "@codemirror/lang-javascript";
import { python } from "@codemirror/lang-python";
import { html } from "@codemirror/lang-html";
import { css } from "@codemirror/lang-css";

const LANGUAGES = { js: javascript, py: python, html, css };

document.body.style.margin = "0";
const host = document.createElement("div");
host.id = "bench-codemirror";
host.style.height = "100vh";
document.body.append(host);
const style = document.createElement("style");
style.textContent = ".cm-editor { height: 100vh; } .cm-scroller { font-family: monospace; font-size: 15px; line-height: 25px; }";
document.head.append(style);

let kept = null;
const view = new EditorView({ parent: host, state: EditorState.create({ doc: "", extensions: [basicSetup, javascript()] }) });

window.benchEditor = {
  name: "CodeMirror 6",
  setText(text, extension = "js") {
    view.setState(EditorState.create({ doc: text, extensions: [basicSetup, (LANGUAGES[extension] ?? javascript)()] }));
  },
  coloured() {
    return view.contentDOM.querySelector(".cm-line span[class]") !== null;
  },
  caretTo(where) {
    const doc = view.state.doc;
    const pos = doc.lines === 1 ? placeIn(doc.toString(), where) : where === "top" ? 0 : doc.line(where === "middle" ? Math.ceil(doc.lines / 2) : doc.lines).from;
    view.focus();
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  },
  /// Shows the state kept aside and keeps the shown one (a tab switch).
  swapState() {
    const shown = view.state;
    if (kept) view.setState(kept);
    kept = shown;
  },
  scroller: () => view.scrollDOM,
  text: () => view.state.doc.toString(),
  rows: () => view.state.doc.lines,
};
