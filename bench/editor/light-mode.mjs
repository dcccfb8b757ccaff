// Light mode on a 50 MiB file in the real application: keys at the top, the
// middle and the end (each from its event to the frame after it, one key at
// a time) against the same keys in a 1,000-row file in the same run; the
// longest time without a frame after the first key, through the session save
// it leads to, and the same once the key's frame is drawn, against the same
// in the 1,000-row file; Ctrl+S
// against write_file_text of the same text alone; and the web process's
// memory against the file's size. The edits the editor makes itself (Enter
// with its indentation, a pair, Tab, a paste, undo and redo, Tab over rows) are timed the
// same way at the top, the middle and the end, against the same edits in the
// 1,000-row file; a cut of a selection wider than the window, and its undo,
// against the same of 300 rows in the 1,000-row file.
//   node light-mode.mjs [--quick] [--edits]   (--edits: the edits alone)
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { PLACE_CARET, SELECT_ROWS, timedEdit, timeEdits, typeTimedKeys, untilTrue, webMemory, writeRowsFile } from "./in-app-keys.mjs";
import { javascriptRows } from "./generate.mjs";

const KEYS = process.argv.includes("--quick") ? 8 : 20;
const EDIT_ROUNDS = process.argv.includes("--quick") ? 1 : 3;
const EDITS_ONLY = process.argv.includes("--edits");
const MiB = 1024 * 1024;

const folders = makeUserFolders("pavix-bench-light-");
const small = path.join(folders.work, "rows-1000.js");
fs.writeFileSync(small, javascriptRows(1_000));
const large = path.join(folders.work, "large-50mib.js");
writeRowsFile(large, 50 * MiB);

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((p / 100) * values.length))];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// Page script: starts noting the longest time between two frames, and
/// every gap of more than 20 ms with its start, and the time of the first key.
const START_GAPS = `window.__gaps = { max: 0, last: performance.now(), on: true, long: [], key: null };
  const tick = () => { const now = performance.now(); const gap = now - window.__gaps.last; window.__gaps.max = Math.max(window.__gaps.max, gap); if (gap > 20) window.__gaps.long.push([window.__gaps.last, gap]); window.__gaps.last = now; if (window.__gaps.on) requestAnimationFrame(tick); };
  window.addEventListener('keydown', () => { window.__gaps.key ??= performance.now(); }, { capture: true, once: true });
  requestAnimationFrame(tick);`;

/// From the first key of a document at its start until its session save is
/// surely over: the longest time without a frame, and the longest once the
/// key's own frame is drawn (what the session save that follows costs).
async function firstKeyGap(app) {
  await app.exec(PLACE_CARET, "top");
  await pause(1000);
  await app.exec(`${START_GAPS} return true`);
  const [latency] = await typeTimedKeys(app, 1);
  await pause(8000);
  return app.exec(`window.__gaps.on = false;
    const drawn = window.__gaps.key + arguments[0];
    return { whole: window.__gaps.max, afterKey: Math.max(0, ...window.__gaps.long.filter(([start]) => start >= drawn).map(([, gap]) => gap)) };`, latency);
}

/// A cut of `rows` rows from a row near `where`, and its undo, each timed from its key to the frame after it.
async function wideCut(app, where, rows) {
  await app.exec(SELECT_ROWS, where, rows);
  await pause(1000);
  const cut = await timedEdit(app, "cut");
  await pause(500);
  const undo = await timedEdit(app, "undo");
  await pause(500);
  return { cut, undo };
}

async function keys(app, where) {
  await app.exec(PLACE_CARET, where);
  await pause(1000);
  return typeTimedKeys(app, KEYS);
}

const dialogs = writeDialogScript(folders, { open: [[large]] });
const app = await startApp({ folders, args: [small], env: { PAVIX_DIALOG_SCRIPT: dialogs, NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 1 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the small file");
  await pause(1500);
  const smallEdits = {};
  for (const where of ["top", "middle", "end"]) smallEdits[where] = await timeEdits(app, where, EDIT_ROUNDS);
  const smallCut = await wideCut(app, "middle", 300);
  const smallFirstGap = EDITS_ONLY ? null : await firstKeyGap(app);
  const baseline = EDITS_ONLY ? null : await keys(app, "end");
  const smallOpen = await webMemory(app);

  await app.exec("document.getElementById('open-file').click(); return true");
  await untilTrue(app, "return !document.getElementById('large-file-modal').hidden", "the large-file question");
  // The longest gap between two frames while the file opens: how long the window stops answering.
  await app.exec(`${START_GAPS}
    document.getElementById('large-file-light').click(); return true`);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 2 && document.querySelector('.editor-area').dataset.lightweightMode === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the large file in light mode");
  await pause(3000);
  const gap = await app.exec("window.__gaps.on = false; return window.__gaps.max");
  console.log(`longest time without a frame while the 50 MiB file opened: ${gap.toFixed(0)} ms`);
  const opened = await webMemory(app);
  const median = (values) => percentile(values, 50);
  const row = (label, a, b) => console.log(`${label.padEnd(44)} ${a.toFixed(1).padStart(7)} ms ${b.toFixed(1).padStart(9)} ms   ratio ${(a / b).toFixed(2)}`);
  console.log(`${"edit (median of " + EDIT_ROUNDS + ")"}`.padEnd(44) + ` ${"50 MiB".padStart(10)} ${"1,000 rows".padStart(12)}`);
  for (const where of ["top", "middle", "end"]) {
    const ours = await timeEdits(app, where, EDIT_ROUNDS);
    for (const [name, values] of Object.entries(ours)) row(`${name} at the ${where}`, median(values), median(smallEdits[where][name]));
  }
  for (const where of ["top", "middle", "end"]) {
    const cut = await wideCut(app, where, 3000);
    row(`cut of 3,000 rows at the ${where}`, cut.cut, smallCut.cut);
    row(`  its undo`, cut.undo, smallCut.undo);
  }
  if (!EDITS_ONLY) {
    const largeFirstGap = await firstKeyGap(app);
    console.log(`longest time without a frame after the first key, its session save included: ${largeFirstGap.whole.toFixed(0)} ms; 1,000 rows ${smallFirstGap.whole.toFixed(0)} ms, ratio ${(largeFirstGap.whole / smallFirstGap.whole).toFixed(2)}`);
    console.log(`  of that, once the key's frame is drawn (the session save): ${largeFirstGap.afterKey.toFixed(0)} ms; 1,000 rows ${smallFirstGap.afterKey.toFixed(0)} ms, ratio ${(largeFirstGap.afterKey / smallFirstGap.afterKey).toFixed(2)}`);
    console.log(`${"figure".padEnd(44)} ${"50 MiB".padStart(10)} ${"1,000 rows".padStart(12)}`);
    for (const where of ["top", "middle", "end"]) {
      const ours = await keys(app, where);
      for (const p of [50, 95]) {
        const a = percentile(ours, p);
        const b = percentile(baseline, p);
        console.log(`${`key at the ${where}, p${p}`.padEnd(44)} ${a.toFixed(1).padStart(7)} ms ${b.toFixed(1).padStart(9)} ms   ratio ${(a / b).toFixed(2)}`);
      }
    }
    const size = fs.statSync(large).size;
    const memory = await webMemory(app);
    console.log(`web process memory with the file open: ${(opened / MiB).toFixed(0)} MiB (${(opened / size).toFixed(1)} times the file); after the keys ${(memory / MiB).toFixed(0)} MiB (${(memory / size).toFixed(1)} times)`);
    // What the keys left once the page has been idle a while (collected garbage is given back by then).
    await pause(10_000);
    const idle = await webMemory(app);
    const added = (value) => `${((value - smallOpen) / MiB).toFixed(0)} MiB, ${((value - smallOpen) / size).toFixed(1)} times the file`;
    console.log(`  above the app with the 1,000-row file alone (${(smallOpen / MiB).toFixed(0)} MiB): open ${added(opened)}; after the keys ${added(memory)}; 10 s later ${added(idle)}`);

    // Ctrl+S against write_file_text of the same text from the same page.
    const save = await app.execAsync(`const done = arguments[0];
      const start = performance.now();
      const area = document.getElementById('editor');
      area.focus();
      area.dispatchEvent(new KeyboardEvent('keydown', { key: 's', ctrlKey: true, bubbles: true, cancelable: true }));
      const dirty = () => document.querySelector('#tab-list [role="tab"][data-active="true"] .dirty-dot').dataset.visible === 'true';
      const wait = () => dirty() ? setTimeout(wait, 5) : done(performance.now() - start);
      wait();`);
    const written = await app.execAsync(`const [file, done] = arguments;
      const text = document.getElementById('editor').value;
      const start = performance.now();
      window.__PAVIX__.invoke('write_file_text', { path: file, contents: text }).then(() => done(performance.now() - start), (e) => done(String(e)));`, path.join(folders.work, "copy.js"));
    console.log(`Ctrl+S of the 50 MiB file: ${save.toFixed(0)} ms; write_file_text alone ${Number(written).toFixed(0)} ms, ratio ${(save / written).toFixed(2)}`);
  }
} finally {
  await app.stop();
}
