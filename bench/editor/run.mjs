// Editor benchmark: the page's editor against CodeMirror 6 in the same
// Chromium, on generated JavaScript files; prints each figure and its ratio
// (ours / CodeMirror 6; below 1 means faster).
//   node run.mjs [--quick]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { javascriptOfSize, javascriptOneRow, javascriptRows } from "./generate.mjs";
import { buildPage, PAGE_HELPERS, percentile } from "./pages.mjs";

const quick = process.argv.includes("--quick");
const KEYS = quick ? 8 : 25;
const MIB = 1024 * 1024;

const files = [
  { name: "1,000 rows", text: javascriptRows(1_000) },
  { name: "10,000 rows", text: javascriptRows(10_000) },
  { name: "100,000 rows", text: javascriptRows(100_000) },
  { name: "2.9 MiB", text: javascriptOfSize(Math.round(2.9 * MIB)) },
  { name: "2.9 MiB, one row", text: javascriptOneRow(Math.round(2.9 * MIB)) },
];
const pasteText = javascriptRows(10_000);
// `--only NAME,NAME` limits the run to some figures: a file by its name's letters
// and digits ("1000rows", "29MiBonerow") or "paste".
const onlyIndex = process.argv.indexOf("--only");
const only = onlyIndex > 0 ? process.argv[onlyIndex + 1].split(",") : null;
const selected = only ? files.filter((file) => only.includes(file.name.replace(/[^0-9a-z]/gi, ""))) : files;

async function measureEditor(browser, url, file) {
  const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
  await page.goto(url);
  await page.waitForFunction(() => window.benchEditor);
  await page.evaluate(PAGE_HELPERS);
  await page.evaluate(() => window.benchFrameAfter());
  const figures = {};
  figures.firstPaint = await page.evaluate(async (text) => {
    const start = performance.now();
    window.benchEditor.setText(text);
    for (;;) {
      const end = await window.benchFrameAfter();
      if (window.benchEditor.coloured() || end - start > 120_000) return end - start;
    }
  }, file.text);
  await page.waitForTimeout(300);
  for (const where of ["top", "bottom"]) {
    await page.evaluate((w) => window.benchEditor.caretTo(w), where);
    await page.waitForTimeout(300);
    await page.evaluate(() => (window.benchLatencies = []));
    // A row of millions of characters is redrawn whole on each key: fewer keys there.
    const keys = file.name.includes("one row") ? Math.min(KEYS, 5) : KEYS;
    for (let i = 0; i < keys; i++) {
      await page.keyboard.press(i % 5 === 4 ? "Backspace" : "x");
      await page.waitForFunction((n) => window.benchLatencies.length >= n, i + 1, { timeout: 300_000 });
    }
    const latencies = await page.evaluate(() => window.benchLatencies);
    figures[`key-${where}-p50`] = percentile(latencies, 50);
    figures[`key-${where}-p95`] = percentile(latencies, 95);
  }
  if (file.name === "100,000 rows") {
    await page.evaluate(() => window.benchEditor.caretTo("top"));
    await page.waitForTimeout(300);
    await page.evaluate(() => (window.benchLatencies = []));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => window.benchLatencies.length >= 1);
    figures.enterRow1 = await page.evaluate(() => window.benchLatencies[0]);
  }
  if (file.name === "10,000 rows" || file.name === "100,000 rows") {
    figures.scrollP95 = percentile(
      await page.evaluate(async () => {
        const scroller = window.benchEditor.scroller();
        scroller.scrollTop = 0;
        await window.benchFrameAfter();
        const times = [];
        for (let i = 0; i < 60; i++) {
          const start = performance.now();
          scroller.scrollTop += 397;
          times.push((await window.benchFrameAfter()) - start);
        }
        return times;
      }),
      95,
    );
  }
  await page.close();
  return figures;
}

async function measurePaste(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(["clipboard-read", "clipboard-write"]);
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.benchEditor);
  await page.evaluate(PAGE_HELPERS);
  await page.evaluate((text) => window.benchEditor.setText(text), javascriptRows(1_000));
  await page.waitForTimeout(500);
  await page.evaluate(() => window.benchEditor.caretTo("bottom"));
  await page.waitForTimeout(300);
  await page.evaluate((text) => navigator.clipboard.writeText(text), pasteText);
  await page.evaluate(() => (window.benchLatencies = []));
  await page.keyboard.press("Control+v");
  await page.waitForFunction(() => window.benchPastes.length >= 1, null, { timeout: 120_000 });
  const latency = await page.evaluate(() => window.benchPastes[0]);
  const rows = await page.evaluate(() => window.benchEditor.rows());
  await context.close();
  if (rows < 10_900) throw new Error(`The paste did not arrive (${rows} rows).`);
  return latency;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-bench-"));
try {
  await buildPage("ours-page.js", path.join(work, "ours"));
  await buildPage("cm-page.js", path.join(work, "cm"));
  const ours = await serveFolder(path.join(work, "ours"));
  const cm = await serveFolder(path.join(work, "cm"));
  const browser = await chromium.launch({
    executablePath: process.env.PAVIX_CHROMIUM ?? "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  const rows = [];
  const report = (label, a, b) => {
    rows.push([label, a, b]);
    console.log(`${label.padEnd(44)} ${a.toFixed(1).padStart(9)} ms ${b.toFixed(1).padStart(9)} ms   ratio ${(a / b).toFixed(2)}`);
  };
  console.log(`${"figure".padEnd(44)} ${"Pavix".padStart(12)} ${"CodeMirror 6".padStart(12)}`);
  for (const file of selected) {
    const a = await measureEditor(browser, ours.url, file);
    const b = await measureEditor(browser, cm.url, file);
    report(`${file.name}: set text to first coloured paint`, a.firstPaint, b.firstPaint);
    for (const where of ["top", "bottom"]) {
      report(`${file.name}: keystroke at the ${where}, p50`, a[`key-${where}-p50`], b[`key-${where}-p50`]);
      report(`${file.name}: keystroke at the ${where}, p95`, a[`key-${where}-p95`], b[`key-${where}-p95`]);
    }
    if (a.enterRow1 !== undefined) report(`${file.name}: Enter at row 1`, a.enterRow1, b.enterRow1);
    if (a.scrollP95 !== undefined) report(`${file.name}: scroll frame, p95`, a.scrollP95, b.scrollP95);
  }
  if (!only || only.includes("paste")) report("10,000-line paste to the frame after", await measurePaste(browser, ours.url), await measurePaste(browser, cm.url));
  await browser.close();
  await ours.close();
  await cm.close();
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
