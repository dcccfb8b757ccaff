// The baseline editor for the benchmark: CodeMirror 6 with its basic setup
// and JavaScript language, driven through the same small api as the page's editor.
import { EditorView, basicSetup } from "codemirror";
import { EditorState } from "@codemirror/state";
import { javascript } from "@codemirror/lang-javascript";

document.body.style.margin = "0";
const host = document.createElement("div");
host.style.height = "100vh";
document.body.append(host);
const style = document.createElement("style");
style.textContent = ".cm-editor { height: 100vh; } .cm-scroller { font-family: monospace; font-size: 15px; line-height: 1.65; }";
document.head.append(style);

const view = new EditorView({ parent: host, state: EditorState.create({ doc: "", extensions: [basicSetup, javascript()] }) });

window.benchEditor = {
  name: "CodeMirror 6",
  setText(text) {
    view.setState(EditorState.create({ doc: text, extensions: [basicSetup, javascript()] }));
  },
  coloured() {
    return view.contentDOM.querySelector(".cm-line span[class]") !== null;
  },
  caretTo(where) {
    const pos = where === "top" ? 0 : view.state.doc.line(view.state.doc.lines).from;
    view.focus();
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  },
  scroller: () => view.scrollDOM,
  text: () => view.state.doc.toString(),
  rows: () => view.state.doc.lines,
};
