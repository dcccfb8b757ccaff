// Where the web process's memory goes with a 50 MiB file in light mode, in
// the real application: its resident memory after each stage (the open, keys
// typed one by one with a pause for the session save after each, the
// editor's own edits, a wide cut and its undo, a save), each against the app
// with a 1,000-row file alone and against the file's size. Each stage is read
// twice: at once, and after a pause in which the collector gives back what
// no longer lives. With JSC_logGC set, JavaScriptCore's own heap figures
// follow in the app's output.
// Each stage is read a third time after the page made and dropped 1 GiB of
// arrays, which makes the collector run full collections.
//   node light-memory.mjs [--each | --cuts] [--no-session] [--no-layer-text] [--log FILE]
//   --each: one stage per edit (Enter, a pair, Tab, undo, redo, copy, paste);
//   --cuts: cuts of 3,000 rows and their undo at the middle, the top and the end;
//   --no-session: the page's session commands answer at once without sending
//   the text (a trial, to weigh the session save); --no-layer-text: the hidden
//   highlight layer gets a space instead of the document (a trial);
//   --log: the app's output, with the collector's lines, into FILE.
// After the collections each stage also shows the memory by kind of mapping.
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { PLACE_CARET, PLACE_CARET_INDENTED, SELECT_ROWS, timedEdit, timeEdits, typeTimedKeys, untilTrue, webMemory, webMemoryByKind, writeRowsFile } from "./in-app-keys.mjs";
import { javascriptRows } from "./generate.mjs";

const NO_SESSION = process.argv.includes("--no-session");
const NO_LAYER_TEXT = process.argv.includes("--no-layer-text");
const MiB = 1024 * 1024;
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const folders = makeUserFolders("pavix-bench-light-memory-");
const small = path.join(folders.work, "rows-1000.js");
fs.writeFileSync(small, javascriptRows(1_000));
const large = path.join(folders.work, "large-50mib.js");
writeRowsFile(large, 50 * MiB);
const size = fs.statSync(large).size;

/// Page script: the session's commands answer at once, as a store that took
/// the text would, without the text leaving the page.
const STUB_SESSION = `
  const bridge = window.__PAVIX__;
  const invoke = bridge.invoke.bind(bridge);
  const bytes = new Map();
  bridge.invoke = (cmd, args) => {
    if (cmd === 'save_session_text_piece') {
      const sum = (args.first ? 0 : bytes.get(args.tabId) ?? 0) + new TextEncoder().encode(args.text).length;
      bytes.set(args.tabId, sum);
      return Promise.resolve({ bytes: sum });
    }
    if (cmd === 'save_open_file_session' || cmd === 'save_open_file_session_view_state') return Promise.resolve(null);
    return invoke(cmd, args);
  };
  return true;`;

// JSC_logGC: the collector logs each collection's heap size to the app's standard error.
// JSC_useDollarVM: the page gets $vm, whose gc() collects at once.
/// Page script: an element given a text of a million characters or more as
/// its content gets one space instead, so the engine never joins the document
/// for the hidden highlight layer (a trial, to weigh that copy).
const STUB_LAYER_TEXT = `
  const content = Object.getOwnPropertyDescriptor(Node.prototype, 'textContent');
  Object.defineProperty(Node.prototype, 'textContent', { configurable: true, get() { return content.get.call(this); }, set(text) { content.set.call(this, typeof text === 'string' && text.length >= 1048576 ? ' ' : text); } });
  return true;`;

const app = await startApp({ folders, args: [small], env: { PAVIX_DIALOG_SCRIPT: writeDialogScript(folders, { open: [[large]] }), NO_AT_BRIDGE: "1", JSC_logGC: "1", JSC_useDollarVM: "1" } });

/// The largest of the page heaps' sizes after their last full collection the app's output shows, in MiB, or null.
function lastHeap() {
  const heaps = new Map();
  for (const [, heap, size] of app.log.join("").matchAll(/\[GC<(\w+)>: START M .*?=> (\d+)kb, p=/g)) heaps.set(heap, Number(size) / 1024);
  return heaps.size ? Math.max(...heaps.values()) : null;
}

/// Makes the collector run: with $vm at once, else by making and dropping
/// about 1 GiB of arrays, which leads to full collections. Answers how.
async function collect() {
  return app.exec(`if (typeof $vm !== 'undefined') { $vm.gc(); return 'after gc()'; }
    let kept = 0;
    for (let i = 0; i < 128; i++) kept += new Float64Array(1 << 20).length + new Array(1 << 17).fill(i).length;
    return kept > 0 ? 'after 1 GiB of garbage' : '';`);
}
let baseline = 0;
let baselineKinds = {};
async function stage(label) {
  const now = await webMemory(app);
  const heapNow = lastHeap();
  await pause(10_000);
  const later = await webMemory(app);
  const collected = await collect();
  await pause(2000);
  const afterGc = await webMemory(app);
  const kinds = await webMemoryByKind(app);
  const heap = lastHeap();
  const above = (value) => `${((value - baseline) / MiB).toFixed(0).padStart(5)} MiB (${((value - baseline) / size).toFixed(1).padStart(4)}×)`;
  const heapText = (value) => (value === null ? "?" : `${value.toFixed(0)} MiB`);
  app.log.push(`\n=== stage: ${label}\n`);
  console.log(`${label.padEnd(40)} ${above(now)}  10 s later ${above(later)}  ${collected} ${above(afterGc)}  JS heap after its last full collection ${heapText(heapNow)} → ${heapText(heap)}`);
  console.log(`${"".padEnd(40)} by kind: ${Object.entries(kinds).map(([kind, value]) => `${kind} ${((value - (baselineKinds[kind] ?? 0)) / MiB).toFixed(0)} MiB`).join(", ")}`);
}
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 1 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the small file");
  if (NO_SESSION) await app.exec(STUB_SESSION);
  if (NO_LAYER_TEXT) await app.exec(STUB_LAYER_TEXT);
  await pause(3000);
  baseline = await webMemory(app);
  baselineKinds = await webMemoryByKind(app);
  console.log(`app with the 1,000-row file alone: ${(baseline / MiB).toFixed(0)} MiB; file ${(size / MiB).toFixed(0)} MiB; figures above that, and in times the file${NO_SESSION ? "; session commands stubbed" : ""}`);

  await app.exec("document.getElementById('open-file').click(); return true");
  await untilTrue(app, "return !document.getElementById('large-file-modal').hidden", "the large-file question");
  await app.exec("document.getElementById('large-file-light').click(); return true");
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 2 && document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the large file in light mode");
  await pause(3000);
  await stage("open");

  const EACH = process.argv.includes("--each");
  if (process.argv.includes("--cuts")) {
    await app.exec(PLACE_CARET, "middle");
    await typeTimedKeys(app, 2);
    await pause(2000);
    await stage("2 keys at the middle");
    for (const where of ["middle", "top", "end"]) {
      await app.exec(SELECT_ROWS, where, 3000);
      await pause(1000);
      await timedEdit(app, "cut");
      await pause(2000);
      await stage(`cut of 3,000 rows at the ${where}`);
      await timedEdit(app, "undo");
      await pause(2000);
      await stage("  its undo");
    }
  }
  if (EACH) {
    await app.exec(PLACE_CARET, "middle");
    await typeTimedKeys(app, 2);
    await pause(2000);
    await stage("2 keys at the middle");
    await app.exec(PLACE_CARET_INDENTED, "middle");
    await pause(400);
    for (const edit of ["enter", "pair", "tab", "undo", "undo", "undo", "redo", "copyRows", "paste", "undo", "redo"]) {
      await timedEdit(app, edit);
      await pause(2000);
      await stage(edit);
    }
  }
  for (const where of EACH || process.argv.includes("--cuts") ? [] : ["middle", "top", "end"]) {
    await app.exec(PLACE_CARET, where);
    for (let i = 0; i < 3; i++) {
      await typeTimedKeys(app, 1);
      await pause(2000);
      await stage(`key ${i + 1} at the ${where}`);
    }
  }
  await timeEdits(app, "middle", 1);
  await pause(2000);
  await stage("Enter, pair, Tab, paste, undo, redo");
  await app.exec(PLACE_CARET, "middle");
  await typeTimedKeys(app, 10);
  await pause(2000);
  await stage("10 more keys in a row");

  const saved = await app.execAsync(`const done = arguments[0];
    const area = document.getElementById('editor');
    area.focus();
    area.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true }));
    const dirty = () => document.querySelector('#tab-list [role="tab"][data-active="true"] .dirty-dot').dataset.visible === 'true';
    const wait = () => dirty() ? setTimeout(wait, 20) : done(true);
    wait();`);
  await pause(2000);
  await stage(`Ctrl+S (${saved ? "saved" : "not saved"})`);
} finally {
  const logFile = process.argv[process.argv.indexOf("--log") + 1];
  if (process.argv.includes("--log")) fs.writeFileSync(logFile, app.log.join(""));
  await app.stop();
}
