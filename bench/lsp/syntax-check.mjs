// The syntax check in the real application on a 5,000-line C file: from the
// click on "Syntax check" to the count shown and the first mark in view,
// against the lsp_diagnostics round trip alone from the same page. Once with
// the machine's clangd (it stops after 20 errors) and once with the stand-in
// server publishing 5,000 diagnostics.
//   node syntax-check.mjs [--quick]
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, pavixBinary, startApp } from "../../tests/e2e/harness.mjs";
import { untilTrue } from "../editor/in-app-keys.mjs";

const ROUNDS = process.argv.includes("--quick") ? 2 : 5;
const ROWS = 5000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/// A PATH whose clangd is the stand-in server, or the machine's own.
function pathWith(folders, fake) {
  if (!fake) return process.env.PATH;
  const bin = path.join(folders.root, "bin");
  fs.mkdirSync(bin, { recursive: true });
  fs.symlinkSync(path.join(path.dirname(pavixBinary()), "src", "lsp", "pavix-fake-lsp"), path.join(bin, "clangd"));
  return `${bin}:${process.env.PATH}`;
}

// Every row lacks its semicolon, so every row is an error.
const source = Array.from({ length: ROWS }, (_, i) => `int v${i} = ${i}`).join("\n") + "\n";

// Times one check in the page: the click, then a look every few milliseconds
// until the count and a mark in view are shown (kept in window.__check).
const CHECK = `
  const button = document.getElementById('syntax-check-button');
  const count = document.getElementById('syntax-error-count');
  const start = performance.now();
  window.__check = null;
  let counted = null;
  const inView = () => {
    const box = document.getElementById('editor').getBoundingClientRect();
    return [...document.querySelectorAll('#highlight-layer span.lsp-diagnostic')].some((s) => {
      const r = s.getBoundingClientRect();
      return r.bottom > box.top && r.top < box.bottom;
    });
  };
  const tick = () => {
    const now = performance.now();
    if (counted === null && !count.hidden && /\\d/.test(count.textContent)) counted = now - start;
    if (counted !== null && inView()) return (window.__check = { count: counted, mark: now - start, text: count.textContent });
    if (now - start > 120000) return (window.__check = { failed: true });
    setTimeout(tick, 4);
  };
  button.click();
  setTimeout(tick, 0);
  return true;`;

// The same request from the page, without the check's drawing.
const ROUND_TRIP = `
  const [file, done] = arguments;
  const text = document.getElementById('editor').value;
  const start = performance.now();
  window.__PAVIX__.invoke('lsp_diagnostics', { path: file, text }).then(
    (reply) => done({ ms: performance.now() - start, size: JSON.stringify(reply).length }),
    (error) => done({ ms: -1, error: String(error) }));`;

async function measure(label, fake) {
  const folders = makeUserFolders("pavix-bench-check-");
  // The stand-in takes its scenario from the folder's name.
  const file = path.join(folders.work, fake ? "many" : "real", "big.c");
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, source);
  const app = await startApp({ folders, args: [file], env: { PATH: pathWith(folders, fake), NO_AT_BRIDGE: "1" } });
  try {
    await app.session.setTimeouts(0, 300000, 300000);
    await untilTrue(app, "return document.getElementById('editor-render-loader').dataset.visible !== 'true' && document.getElementById('editor').value.length > 0", "the file");
    // Enable C / C++ in the panel (clangd is on PATH: no question).
    await untilTrue(app, "return document.getElementById('syntax-check-button').dataset.action === 'open-tools'", "the open-tools action");
    await app.exec("document.getElementById('syntax-check-button').click(); return true");
    await untilTrue(app, `return !!document.querySelector('#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action')`, "the panel");
    await app.exec(`document.querySelector('#lsp-list .lsp-item[data-tool-id="cpp"] .lsp-action').click(); return true`);
    await untilTrue(app, `return document.querySelector('#lsp-list .lsp-item[data-tool-id="cpp"]').dataset.state === 'enabled'`, "C / C++ enabled");
    await app.exec("document.getElementById('lsp-panel').hidden = true; document.getElementById('editor').focus(); return true");
    await untilTrue(app, "return document.getElementById('syntax-check-button').dataset.action === 'run'", "the run action");
    const checks = [];
    const trips = [];
    let shown = "";
    for (let round = 0; round < ROUNDS; round++) {
      // A result is kept until the text changes: an edit and its undoing at the top drop it.
      await app.exec(`const area = document.getElementById('editor'); area.focus(); area.setSelectionRange(0, 0);
        document.execCommand('insertText', false, ' '); document.execCommand('delete'); return true`);
      await untilTrue(app, "return document.getElementById('syntax-error-count').hidden", "the result dropped");
      await pause(500);
      await app.exec(CHECK);
      await untilTrue(app, "return window.__check !== null", "the check's count and mark");
      const check = await app.exec("return window.__check");
      if (check.failed) throw new Error(`${label}: the check showed no count and mark`);
      checks.push(check);
      shown = check.text;
      await pause(500);
      const trip = await app.execAsync(ROUND_TRIP, file);
      if (trip.ms < 0) throw new Error(`${label}: ${trip.error}`);
      trips.push(trip.ms);
    }
    const count = median(checks.map((c) => c.count));
    const mark = median(checks.map((c) => c.mark));
    const trip = median(trips);
    const rows = shown.split(" / ").length;
    console.log(`${label} (${rows} rows listed, "${shown.slice(0, 32)}…"), median of ${ROUNDS}:`);
    console.log(`  click to count        ${count.toFixed(0).padStart(6)} ms   ratio ${(count / trip).toFixed(2)}`);
    console.log(`  click to mark in view ${mark.toFixed(0).padStart(6)} ms   ratio ${(mark / trip).toFixed(2)}`);
    console.log(`  lsp_diagnostics alone ${trip.toFixed(0).padStart(6)} ms`);
  } finally {
    await app.stop();
  }
}

await measure("clangd, 5,000 rows", false);
await measure("stand-in server, 5,000 diagnostics", true);
