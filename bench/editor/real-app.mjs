// Keystrokes in the real application's web view: the editor against
// CodeMirror 6 and a bare text area, each laid over the application's page in
// the same web view and run, on generated files of several languages and
// contents. Each key is timed from its event to the frame after it, one key
// at a time and at a steady 10 a second, at the top, the middle and the end.
// Prints each figure and its ratios (below 1 is faster).
//   node real-app.mjs [--quick] [--switching] [--jumps]
// BENCH_CONTENTS="JS strings,HTML" and BENCH_SIZES="1000" run only those;
// BENCH_SWITCHES=N times N switches each way (6 unless given).
// --switching times only the switch between two 10,000-row tabs (each tab is
// still visited once, untimed, so the tabs stand as in a full run); --jumps
// times only Ctrl+End and Ctrl+Home in files of 10,000 rows and more.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { EDIT_TIMER, KEY_TIMER, untilTrue } from "./in-app-keys.mjs";
import { TYPING_CONTENTS } from "./generate.mjs";
import { percentile } from "./pages.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const quick = process.argv.includes("--quick");
const switchingOnly = process.argv.includes("--switching");
const jumpsOnly = process.argv.includes("--jumps");
const KEYS = quick ? 8 : 20;
const SWITCHES = Number(process.env.BENCH_SWITCHES ?? 6);
const SIZES = process.env.BENCH_SIZES ? process.env.BENCH_SIZES.split(",").map(Number) : [1_000, 10_000];
const CONTENTS = process.env.BENCH_CONTENTS
  ? TYPING_CONTENTS.filter((content) => process.env.BENCH_CONTENTS.split(",").includes(content.name))
  : quick ? TYPING_CONTENTS.slice(0, 2) : TYPING_CONTENTS;
const PLACES = ["top", "middle", "end"];
const BACKSPACE = "\uE003";

const folders = makeUserFolders("pavix-bench-keys-");
const files = [];
for (const rows of SIZES) {
  for (const content of CONTENTS) {
    const file = path.join(folders.work, `${content.name.replace(/\W+/g, "-").toLowerCase()}-${rows}.${content.extension}`);
    fs.writeFileSync(file, content.rows(rows));
    files.push({ file, name: `${content.name}, ${rows.toLocaleString("en")} rows`, extension: content.extension, rows });
  }
}

// CodeMirror 6 as a script the page runs: it lays itself over the application's page.
const codemirror = (await esbuild.build({
  entryPoints: [path.join(here, "cm-page.js")],
  bundle: true,
  format: "iife",
  target: "es2022",
  minify: true,
  write: false,
  logLevel: "error",
  nodePaths: [path.join(here, "node_modules")],
})).outputFiles[0].text;

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puts the caret at a place of the surface ("ours", "codemirror" or "bare")
// and starts timing keys: at the start of the first row, of the middle row or
// of the last row, as CodeMirror 6's `caretTo`. Ours and the bare text
// area are first scrolled to the row (the text area holds a long document's
// rows away from the view as empty lines, so a row's offset is read there
// once the view has moved), then given the caret.
const SCROLL_TO_PLACE = `
  const [where, surface] = arguments;
  if (surface === 'codemirror') return true;
  const area = surface === 'bare' ? document.getElementById('bench-bare') : document.getElementById('editor');
  const rows = area.value.split('\\n').length;
  const row = where === 'top' ? 1 : where === 'middle' ? Math.ceil(rows / 2) : rows;
  area.dataset.benchRow = String(row);
  area.scrollTop = Math.max(0, (row - 1) * parseFloat(getComputedStyle(area).lineHeight) - 200);
  return true;`;
const PREPARE = `
  const [where, surface] = arguments;
  if (surface === 'codemirror') {
    window.benchEditor.caretTo(where === 'end' ? 'bottom' : where);
  } else {
    const area = surface === 'bare' ? document.getElementById('bench-bare') : document.getElementById('editor');
    const row = Number(area.dataset.benchRow);
    let pos = 0;
    for (let r = 1; r < row; r++) pos = area.value.indexOf('\\n', pos) + 1;
    area.focus();
    area.setSelectionRange(pos, pos);
    area.dispatchEvent(new Event('select'));
  }
  ${KEY_TIMER}
  return true;`;

/// Lays a surface over the page holding the active tab's text.
const OVERLAY = `
  const [surface] = arguments;
  const text = document.getElementById('editor').value;
  const box = 'position:fixed;inset:40px;z-index:1000;background:#fff';
  if (surface === 'bare') {
    const area = document.createElement('textarea');
    area.id = 'bench-bare';
    area.wrap = 'off';
    area.style.cssText = box + ';white-space:pre;font:15px monospace;line-height:1.65';
    document.body.append(area);
    area.value = text;
  } else {
    document.getElementById('bench-codemirror').style.cssText = box;
    window.benchEditor.setText(text, arguments[1]);
  }
  return true;`;

async function placeCaret(app, where, surface) {
  await app.exec(SCROLL_TO_PLACE, where, surface);
  await pause(500);
  await app.exec(PREPARE, where, surface);
}

async function keysAt(app, where, surface, steady) {
  await placeCaret(app, where, surface);
  await pause(500);
  // A key and a Backspace, untimed: a caret put in place from a script has
  // not been through the editor's own selection handling, which a click or a
  // key gives it (Ctrl+End is timed apart from the keys after it).
  await app.session.performActions([{ type: "key", id: "keyboard", actions: ["x", BACKSPACE].flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]) }]);
  await app.session.releaseActions();
  await pause(1200);
  await app.exec("window.__keyLatencies = []; return true");
  const key = (i) => (i % 5 === 4 ? BACKSPACE : "x");
  if (steady) {
    const actions = [];
    for (let i = 0; i < KEYS; i++) actions.push({ type: "keyDown", value: key(i) }, { type: "keyUp", value: key(i) }, { type: "pause", duration: 100 });
    await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
    await app.session.releaseActions();
  } else {
    for (let i = 0; i < KEYS; i++) {
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key(i) }, { type: "keyUp", value: key(i) }] }]);
      await app.session.releaseActions();
      await untilTrue(app, `return window.__keyLatencies.length > ${i}`, "key");
    }
  }
  await untilTrue(app, `return window.__keyLatencies.length >= ${KEYS}`, "keys");
  return app.exec("return window.__keyLatencies");
}

/// Ctrl+End then Ctrl+Home, three times, each timed from its End or Home
/// key's event to the frame after it (the Control key pressed first is not
/// timed: it would be a second entry for each jump).
async function jumps(app, surface) {
  await placeCaret(app, "top", surface);
  await app.exec(`${EDIT_TIMER} return true`);
  await pause(1000);
  const times = { end: [], home: [] };
  for (let i = 0; i < 6; i++) {
    const jump = i % 2 === 0 ? "\uE010" : "\uE011";
    await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: jump }, { type: "keyUp", value: jump }, { type: "keyUp", value: "\uE009" }] }]);
    await app.session.releaseActions();
    await untilTrue(app, `return window.__editLatencies.length > ${i}`, "jump");
    await pause(600);
  }
  const latencies = await app.exec("return window.__editLatencies");
  latencies.forEach((ms, i) => times[i % 2 === 0 ? "end" : "home"].push(ms));
  return { "Ctrl+End, median": percentile(times.end, 50), "Ctrl+Home, median": percentile(times.home, 50) };
}

async function measure(app, surface, rows) {
  const figures = rows >= 10_000 ? await jumps(app, surface) : {};
  if (jumpsOnly) return figures;
  for (const where of PLACES) {
    for (const steady of [false, true]) {
      const latencies = await keysAt(app, where, surface, steady);
      const label = `key at the ${where}${steady ? ", 10 a second" : ""}`;
      figures[`${label}, p50`] = percentile(latencies, 50);
      figures[`${label}, p95`] = percentile(latencies, 95);
    }
  }
  return figures;
}

/// Switching between two open 10,000-row tabs (files `big`), to the first coloured paint of the one switched to.
async function switching(app, big) {
  const switches = { ours: [], cm: [] };
  for (let round = 0; round < SWITCHES; round++) {
    const to = big[round % 2];
    switches.ours.push(await app.execAsync(`const [index, done] = arguments;
      const start = performance.now();
      const tab = document.querySelectorAll('#tab-list [role="tab"]')[index];
      tab.click();
      const check = () => requestAnimationFrame(() => {
        const ready = tab.dataset.active === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true' &&
          document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]');
        if (!ready) return check();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now() - start);
        channel.port2.postMessage(0);
      });
      check();`, to));
    await pause(500);
  }
  // CodeMirror 6 holds the two files' states and swaps them.
  await app.exec(OVERLAY, "codemirror", files[big[1]].extension);
  await app.exec("window.benchEditor.swapState(); window.benchEditor.setText(arguments[0], arguments[1]); return true", fs.readFileSync(files[big[0]].file, "utf8"), files[big[0]].extension);
  await pause(1000);
  for (let round = 0; round < SWITCHES; round++) {
    switches.cm.push(await app.execAsync(`const [done] = arguments;
      const start = performance.now();
      window.benchEditor.swapState();
      const check = () => requestAnimationFrame(() => {
        if (!window.benchEditor.coloured()) return check();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now() - start);
        channel.port2.postMessage(0);
      });
      check();`));
    await pause(500);
  }
  const [a, b] = [percentile(switches.ours, 50), percentile(switches.cm, 50)];
  console.log(`${"switching between two 10,000-row tabs, median".padEnd(58)} ${a.toFixed(1).padStart(7)} ms ${b.toFixed(1).padStart(10)} ms ${"".padStart(11)}  ${(a / b).toFixed(2).padStart(12)}`);
}

const app = await startApp({ folders, args: files.map((f) => f.file), env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${files.length}`, "tabs");
  await app.exec(codemirror + "; document.getElementById('bench-codemirror').style.display = 'none'; return true");
  console.log(`${"figure (the application's web view)".padEnd(58)} ${"Pavix".padStart(10)} ${"CodeMirror 6".padStart(13)} ${"text area".padStart(11)}  ratios: ÷CM6  ÷area`);
  for (let i = 0; i < files.length; i++) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, `return document.getElementById('editor-render-loader').dataset.visible !== 'true' && !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`, "coloured rows");
    await pause(1500);
    if (switchingOnly) continue;
    const ours = await measure(app, "ours", files[i].rows);
    await app.exec(OVERLAY, "codemirror", files[i].extension);
    await untilTrue(app, "return window.benchEditor.coloured()", "CodeMirror 6 coloured");
    await pause(1500);
    const cm = await measure(app, "codemirror", files[i].rows);
    await app.exec("document.getElementById('bench-codemirror').style.display = 'none'; return true");
    await app.exec(OVERLAY, "bare");
    await pause(1500);
    const bare = await measure(app, "bare", files[i].rows);
    await app.exec("document.getElementById('bench-bare').remove(); return true");
    for (const figure of Object.keys(ours)) {
      const [a, b, c] = [ours[figure], cm[figure], bare[figure]];
      console.log(`${`${files[i].name}: ${figure}`.padEnd(58)} ${a.toFixed(1).padStart(7)} ms ${b.toFixed(1).padStart(10)} ms ${c.toFixed(1).padStart(8)} ms  ${(a / b).toFixed(2).padStart(12)} ${(a / c).toFixed(2).padStart(6)}`);
    }
  }
  const big = files.flatMap((f, i) => (f.name.endsWith("10,000 rows") ? [i] : [])).slice(0, 2);
  if (big.length === 2) await switching(app, big);
} catch (error) {
  console.error(app.log.join("").slice(-4000));
  throw error;
} finally {
  await app.stop();
}
