// Where a typed key goes in the real application: keys ("x", every fifth a
// Backspace) at the top, the middle and the end of a generated file
// (BENCH_CONTENT, "JS brackets" unless given; BENCH_ROWS, 10,000 unless
// given), one at a time and at a steady 10 a second, each split into its
// handlers, the input event, timers, frame callbacks and the frame (see
// PHASE_TIMER). BENCH_JUMPS=1 jumps to the end and back first;
// BENCH_SECOND_TAB=1 keeps a second tab's view beside it; BENCH_CODEMIRROR=1
// loads the benchmark's CodeMirror 6 into the page, hidden. A tool for
// finding costs, not a benchmark.
//   bash bench/in-app.sh bench/editor/key-phases.mjs BUILD_DIR [PLACE...]
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { PHASE_TIMER, phaseLine, PLACE_CARET, untilTrue } from "./in-app-keys.mjs";
import { TYPING_CONTENTS } from "./generate.mjs";
import { percentile } from "./pages.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const content = TYPING_CONTENTS.find((c) => c.name === (process.env.BENCH_CONTENT ?? "JS brackets"));
const rows = Number(process.env.BENCH_ROWS ?? 10_000);
const KEYS = Number(process.env.KEYS ?? 20);
const places = process.argv.slice(2).length ? process.argv.slice(2) : ["top", "middle", "end"];
const BACKSPACE = "\uE003";
const folders = makeUserFolders("pavix-bench-key-phases-");
const file = path.join(folders.work, `keys-${rows}.${content.extension}`);
fs.writeFileSync(file, content.rows(rows));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const stroke = (value) => [{ type: "keyDown", value }, { type: "keyUp", value }];

// BENCH_SECOND_TAB=1 opens a second file of the same rows and shows it first,
// so that its view is kept beside the timed one, as in the typing benchmark.
const second = process.env.BENCH_SECOND_TAB === "1" ? path.join(folders.work, `other-${rows}.${content.extension}`) : null;
if (second) fs.writeFileSync(second, content.rows(rows));
const COLOURED = `return document.getElementById('editor-render-loader').dataset.visible !== 'true' &&
    !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`;

const app = await startApp({ folders, args: second ? [file, second] : [file], env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, COLOURED, "coloured rows");
  // BENCH_CODEMIRROR=1 loads CodeMirror 6 into the page, hidden, as the typing benchmark does.
  if (process.env.BENCH_CODEMIRROR === "1") {
    const codemirror = (await esbuild.build({
      entryPoints: [path.join(here, "cm-page.js")], bundle: true, format: "iife", target: "es2022", minify: true, write: false, logLevel: "error",
      nodePaths: [path.join(here, "node_modules")],
    })).outputFiles[0].text;
    await app.exec(codemirror + "; document.getElementById('bench-codemirror').style.display = 'none'; return true");
  }
  for (const index of second ? [1, 0] : []) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${index}].click(); return true`);
    await untilTrue(app, COLOURED, "coloured rows");
    await pause(800);
  }
  await pause(1500);
  // BENCH_JUMPS=1: Ctrl+End and Ctrl+Home three times first, as the typing benchmark does before its keys.
  if (process.env.BENCH_JUMPS === "1") {
    await app.exec("document.getElementById('editor').focus(); return true");
    for (let i = 0; i < 6; i++) {
      const jump = i % 2 === 0 ? "\uE010" : "\uE011";
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, ...stroke(jump), { type: "keyUp", value: "\uE009" }] }]);
      await app.session.releaseActions();
      await pause(600);
    }
  }
  for (const where of places) {
    for (const steady of [false, true]) {
      await app.exec(PLACE_CARET, where);
      await pause(500);
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [...stroke("x"), ...stroke(BACKSPACE)] }]);
      await app.session.releaseActions();
      await pause(1200);
      await app.exec(PHASE_TIMER);
      const key = (i) => (i % 5 === 4 ? BACKSPACE : "x");
      if (steady) {
        const actions = Array.from({ length: KEYS }, (_, i) => [...stroke(key(i)), { type: "pause", duration: 100 }]).flat();
        await app.session.performActions([{ type: "key", id: "keyboard", actions }]);
        await app.session.releaseActions();
      } else {
        for (let i = 0; i < KEYS; i++) {
          await app.session.performActions([{ type: "key", id: "keyboard", actions: stroke(key(i)) }]);
          await app.session.releaseActions();
          await untilTrue(app, `return window.__phases.length > ${i}`, "key");
        }
      }
      await untilTrue(app, `return window.__phases.length >= ${KEYS}`, "keys");
      const records = await app.exec("return window.__phases");
      const totals = records.map((r) => r.total);
      console.log(`${content.name}, ${rows.toLocaleString("en")} rows, ${where}${steady ? ", 10 a second" : ""}: p50 ${percentile(totals, 50).toFixed(0)} ms, p95 ${percentile(totals, 95).toFixed(0)} ms`);
      for (const r of records) console.log("  " + phaseLine(r));
      await pause(1500);
    }
  }
} catch (error) {
  console.error(app.log.join("").slice(-4000));
  throw error;
} finally {
  await app.stop();
}
