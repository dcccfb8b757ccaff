// Editor benchmark in the application's engine: the page's editor,
// CodeMirror 6 and a bare text area, each on its own page in the benchmarks'
// own WebKitGTK host (bench/webview-host: one window, one web view made as the
// editor makes its own), on generated files of several languages and contents.
// Typing is timed from the key event to the frame after it, one key at a
// time and at a steady 10 keys a second, at the top, the middle and the end.
// Every figure is printed with its ratio against CodeMirror 6 and the text area.
//   node webkit.mjs [--quick] [--large] [--one-row]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openWebKitPage } from "../../tests/e2e/page-session.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { javascriptOfSize, javascriptOneRow, javascriptRows, TYPING_CONTENTS } from "./generate.mjs";
import { buildPage, PAGE_HELPERS, percentile } from "./pages.mjs";

const BENCH_HOST = process.env.PAVIX_BENCH_HOST;
if (!BENCH_HOST || !fs.existsSync(BENCH_HOST)) throw new Error(`the benchmarks' web view host is not built: ${BENCH_HOST ?? "PAVIX_BENCH_HOST is not set"}`);
const quick = process.argv.includes("--quick");
const large = process.argv.includes("--large");
const KEYS = quick ? 6 : 12;
const MIB = 1024 * 1024;
const BACKSPACE = "\uE003";

const oneRow = process.argv.includes("--one-row");
const files = [];
for (const rows of oneRow ? [] : [1_000, 10_000]) {
  for (const content of quick ? TYPING_CONTENTS.slice(0, 4) : TYPING_CONTENTS) {
    files.push({ name: `${content.name}, ${rows.toLocaleString("en")} rows`, extension: content.extension, text: content.rows(rows), places: ["top", "middle", "bottom"], steady: true });
  }
}
// A minified file: the same row in every editor, keys at its start, middle and end (alone with --one-row).
files.push({ name: "JavaScript, 2.9 MiB in one row", extension: "js", text: javascriptOneRow(Math.round(2.9 * MIB)), places: ["top", "middle", "bottom"], steady: false, keys: 3 });
if (large) {
  files.push({ name: "JavaScript, 100,000 rows", extension: "js", text: javascriptRows(100_000), places: ["top", "bottom"], steady: false });
  files.push({ name: "JavaScript, 2.9 MiB", extension: "js", text: javascriptOfSize(Math.round(2.9 * MIB)), places: ["top", "bottom"], steady: false });
}

const editors = [
  { name: "Pavix", entry: "ours-page.js" },
  { name: "CodeMirror 6", entry: "cm-page.js" },
  { name: "text area", entry: "bare-page.js" },
];

async function firstPaint(page, file) {
  return page.evaluate(async (text, extension) => {
    const start = performance.now();
    window.benchEditor.setText(text, extension);
    for (;;) {
      const end = await window.benchFrameAfter();
      if (window.benchEditor.coloured() || end - start > 300_000) return end - start;
    }
  }, file.text, file.extension);
}

/// Latencies of `count` keys at a place: one at a time, or all sent at 10 a second.
async function typeAt(page, where, count, steady) {
  await page.evaluate((w) => window.benchEditor.caretTo(w), where);
  await page.waitForTimeout(400);
  await page.evaluate(() => {
    window.benchLatencies = [];
  });
  const key = (i) => (i % 5 === 4 ? BACKSPACE : "x");
  if (steady) {
    const actions = [];
    for (let i = 0; i < count; i++) actions.push({ type: "keyDown", value: key(i) }, { type: "keyUp", value: key(i) }, { type: "pause", duration: 100 });
    await page.keys(actions);
  } else {
    for (let i = 0; i < count; i++) {
      await page.keys([{ type: "keyDown", value: key(i) }, { type: "keyUp", value: key(i) }]);
      await page.waitForFunction((n) => window.benchLatencies.length >= n, { timeoutMs: 600_000, args: [i + 1] });
    }
  }
  await page.waitForFunction((n) => window.benchLatencies.length >= n, { timeoutMs: 600_000, args: [count] });
  return page.evaluate(() => window.benchLatencies);
}

async function measure(page, file) {
  const figures = { "set text to first coloured paint": await firstPaint(page, file) };
  await page.waitForTimeout(500);
  const count = file.keys ?? KEYS;
  for (const where of file.places) {
    for (const steady of file.steady ? [false, true] : [false]) {
      const latencies = await typeAt(page, where, count, steady);
      const label = `key at the ${where}${steady ? ", 10 a second" : ""}`;
      figures[`${label}, p50`] = percentile(latencies, 50);
      figures[`${label}, p95`] = percentile(latencies, 95);
    }
  }
  return figures;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-webkit-"));
const servers = [];
try {
  for (const editor of editors) {
    await buildPage(editor.entry, path.join(work, editor.entry));
    editor.server = await serveFolder(path.join(work, editor.entry));
    servers.push(editor.server);
  }
  console.log(`${"figure (WebKitGTK)".padEnd(62)} ${"Pavix".padStart(11)} ${"CodeMirror 6".padStart(13)} ${"text area".padStart(11)}  ratios: ÷CM6  ÷area`);
  for (const file of files) {
    // A fresh page for each file and editor, so no file pays for the ones before it.
    const results = [];
    for (const editor of editors) {
      const session = await openWebKitPage(editor.server.url, { width: 1200, height: 800, browser: BENCH_HOST });
      try {
        await session.page.waitForFunction(() => Boolean(window.benchEditor), { timeoutMs: 60_000 });
        await session.page.evaluate(PAGE_HELPERS);
        results.push(await measure(session.page, file));
      } finally {
        await session.close();
      }
    }
    for (const figure of Object.keys(results[0])) {
      const [ours, cm, bare] = results.map((r) => r[figure]);
      console.log(`${`${file.name}: ${figure}`.padEnd(62)} ${ours.toFixed(1).padStart(8)} ms ${cm.toFixed(1).padStart(10)} ms ${bare.toFixed(1).padStart(8)} ms  ${(ours / cm).toFixed(2).padStart(12)} ${(ours / bare).toFixed(2).padStart(6)}`);
    }
  }
} finally {
  for (const server of servers) await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
