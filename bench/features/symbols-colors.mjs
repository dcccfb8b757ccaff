// The symbol scan and the colour swatches in the real application's web
// view. The scan is the page's own scanner, built from its source and run in
// the page on generated HTML, JavaScript and CSS of 10,000 rows and of
// 3,145,727 bytes, against split("\n") with one indexOf per line; and on a
// line of 20,000 spaces against one of 1,000. The swatches: a full render of
// a CSS file dense with colour literals against the same text with every `#`
// defused, each timed from the font-size click to the frame after the render.
// Prints each figure with its ratio to its baseline (1 is the same time).
//   node symbols-colors.mjs [--quick]
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { untilTrue } from "../editor/in-app-keys.mjs";
import { TYPING_CONTENTS } from "../editor/generate.mjs";

const quick = process.argv.includes("--quick");
const RUNS = quick ? 3 : 9;
const BYTES = 3_145_727;
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const esbuild = createRequire(path.join(root, "web/package.json"))("esbuild");

/// The page's scanner as a script that sets window.benchScanSymbols.
async function scannerScript() {
  const built = await esbuild.build({
    entryPoints: [path.join(root, "web/editor/features/symbol-scan.ts")],
    bundle: true,
    format: "iife",
    globalName: "benchSymbolScan",
    write: false,
    logLevel: "silent",
  });
  return built.outputFiles[0].text + "\nwindow.benchScanSymbols = benchSymbolScan.scanSymbols; return true;";
}

const contents = Object.fromEntries(TYPING_CONTENTS.filter((c) => ["js", "html", "css"].includes(c.extension) && !c.name.startsWith("JS ")).map((c) => [c.extension, c]));

function ofSize(content, bytes) {
  let rows = Math.ceil(bytes / 40);
  let text = content.rows(rows);
  while (text.length < bytes) text = content.rows((rows = Math.ceil(rows * 1.1)));
  return text.slice(0, bytes);
}

/// Rows dense with colour literals, and the same rows with each `#` defused.
function denseCss(rows) {
  const out = [];
  for (let i = 0; i < rows; i++) {
    const hex = (n) => ((i * 2654435761 + n * 40503) % 0xffffff).toString(16).padStart(6, "0");
    out.push(i % 4 === 0 ? `.rule-${i} {` : i % 4 === 3 ? "}" : `  color: #${hex(1)}; background: #${hex(2)}; border-color: #${hex(3)} #fff #000 #${hex(4)};`);
  }
  return out.join("\n");
}

// The page's timer counts whole milliseconds: each figure is the mean of as
// many calls as fill a quarter of a second, the least of three such rounds.
const PAGE_TIMER = `
  const timePerCall = (work) => {
    work();
    let best = Infinity;
    for (let round = 0; round < 3; round++) {
      let calls = 0;
      const start = performance.now();
      let elapsed = 0;
      do {
        work();
        calls++;
        elapsed = performance.now() - start;
      } while (elapsed < 250);
      best = Math.min(best, elapsed / calls);
    }
    return best;
  };`;

// The scan (with its cap, and over every line without it) and the baseline on one text.
const TIME_SCAN = `
  const [text, extension] = arguments;
  ${PAGE_TIMER}
  let sink = 0;
  const scan = timePerCall(() => { sink += window.benchScanSymbols(text, extension).length; });
  const whole = timePerCall(() => { sink += window.benchScanSymbols(text, extension, Infinity).length; });
  const baseline = timePerCall(() => { for (const line of text.split('\\n')) sink += line.indexOf('('); });
  return { scan, whole, baseline, symbols: window.benchScanSymbols(text, extension, Infinity).length, sink };`;

const TIME_LINE = `
  const [spaces] = arguments;
  ${PAGE_TIMER}
  const result = {};
  for (const extension of ['js', 'java', 'html', 'css', 'py', 'md']) {
    const at = (count) => {
      const line = ' '.repeat(count) + 'f(;';
      return timePerCall(() => window.benchScanSymbols(line, extension));
    };
    result[extension] = { short: at(1000), long: at(spaces) };
  }
  return result;`;

// Clicks a font-size button and times until the frame after the highlight layer changed.
const TIME_RENDER = `
  const [button, done] = arguments;
  const layer = document.getElementById('highlight-layer');
  const start = performance.now();
  const observer = new MutationObserver(() => {
    observer.disconnect();
    requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));
  });
  observer.observe(layer, { childList: true, subtree: true, characterData: true });
  document.getElementById(button).click();`;

const ms = (value) => `${value.toFixed(3)} ms`;
const row = (name, ours, base) => console.log(`${name.padEnd(54)} ${ms(ours).padStart(12)} ${ms(base).padStart(12)} ${(ours / base).toFixed(2).padStart(7)}`);

const folders = makeUserFolders("pavix-bench-features-");
const dense = denseCss(10_000);
const files = [
  ["dense.css", dense],
  ["defused.css", dense.replaceAll("#", "~")],
].map(([name, text]) => {
  const file = path.join(folders.work, name);
  fs.writeFileSync(file, text);
  return file;
});

const app = await startApp({ folders, args: files, env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${files.length}`, "tabs");
  await app.exec(await scannerScript());

  console.log(`${"symbol scan".padEnd(54)} ${"scan".padStart(12)} ${"split+indexOf".padStart(12)} ${"ratio".padStart(7)}`);
  for (const extension of ["html", "js", "css"]) {
    for (const [label, text] of [["10,000 rows", contents[extension].rows(10_000)], ["3,145,727 bytes", ofSize(contents[extension], BYTES)]]) {
      const { scan, whole, baseline, symbols } = await app.exec(TIME_SCAN, text, extension);
      row(`${extension}, ${label}`, scan, baseline);
      row(`${extension}, ${label}, every line (${symbols} symbols)`, whole, baseline);
    }
  }
  console.log(`${"one line of spaces and f(;".padEnd(54)} ${"20,000".padStart(12)} ${"1,000".padStart(12)} ${"ratio".padStart(7)}`);
  const lines = await app.exec(TIME_LINE, 20_000);
  for (const [extension, { short, long }] of Object.entries(lines)) row(extension, long, short);

  console.log(`${"full render, CSS of 10,000 rows".padEnd(54)} ${"colours".padStart(12)} ${"defused".padStart(12)} ${"ratio".padStart(7)}`);
  const renders = { dense: [], defused: [] };
  for (let run = 0; run < RUNS; run++) {
    for (const [index, key] of [[0, "dense"], [1, "defused"]]) {
      await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${index}].click(); return true`);
      await untilTrue(app, "return document.getElementById('editor-render-loader').dataset.visible !== 'true'", "the tab");
      await new Promise((resolve) => setTimeout(resolve, 300));
      const button = run % 2 === 0 ? "font-increase" : "font-decrease";
      renders[key].push(await app.execAsync(TIME_RENDER, button));
      await new Promise((resolve) => setTimeout(resolve, 300));
    }
  }
  const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
  row("click to painted (includes the 60 ms delay)", median(renders.dense), median(renders.defused));
  const swatchCount = await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[0].click(); return new Promise((resolve) => setTimeout(() => resolve(document.querySelectorAll('#highlight-layer .color-code').length), 800))`);
  console.log(`swatches drawn in the dense file's view: ${swatchCount}`);
} finally {
  await app.stop();
}
