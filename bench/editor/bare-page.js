// The floor for the benchmark: a bare text area in the same engine, with the
// editor's font and row pitch, driven through the benchmark's small api.
import { placeIn } from "./page-rows.js";

document.body.style.margin = "0";
const area = document.createElement("textarea");
area.wrap = "off";
area.spellcheck = false;
area.style.cssText = "display:block;box-sizing:border-box;width:100vw;height:100vh;border:0;padding:18px 20px;white-space:pre;font:15px monospace;line-height:25px;tab-size:4";
document.body.append(area);

window.benchEditor = {
  name: "text area",
  setText(text) {
    area.value = text;
  },
  // Plain text has no colours: the first paint after the text is set counts.
  coloured: () => true,
  caretTo(where) {
    const text = area.value;
    const pos = placeIn(text, where);
    area.focus();
    area.setSelectionRange(pos, pos);
    const row = text.slice(0, pos).split("\n").length;
    area.scrollTop = Math.max(0, 18 + (row - 1) * 25 - 200);
  },
  scroller: () => area,
  text: () => area.value,
  rows: () => area.value.split("\n").length,
};
