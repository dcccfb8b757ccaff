// A minified file: one row of 2.9 MiB in the real application. Times the
// open (page start to the first coloured paint), keys at the start and in
// the middle of the row (event to the frame after), and the web process's
// memory, against a bare text area holding the same row in the same view;
// then a second such file opened in the running editor.
//   node long-row.mjs [--quick] [--bytes N]
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, runPavix, startApp } from "../../tests/e2e/harness.mjs";
import { KEY_TIMER, untilTrue } from "./in-app-keys.mjs";
import { javascriptOneRow } from "./generate.mjs";

const KEYS = process.argv.includes("--quick") ? 6 : 15;
const bytesAt = process.argv.indexOf("--bytes");
const BYTES = bytesAt > 0 ? Number(process.argv[bytesAt + 1]) : Math.round(2.9 * 1024 * 1024);
const folders = makeUserFolders("pavix-bench-long-row-");
const file = path.join(folders.work, "minified.js");
fs.writeFileSync(file, javascriptOneRow(BYTES));

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((p / 100) * values.length))];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));


/// Resident memory of the web processes, in MiB.
function webProcessMiB() {
  let total = 0;
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
      if (rss) total = Math.max(total, Number(rss[1]) / 1024);
    } catch {
      // gone
    }
  }
  return total;
}

const PREPARE = `
  const [fraction, bare] = arguments;
  let surface = document.getElementById('editor');
  if (bare) {
    surface = document.createElement('textarea');
    surface.id = 'bench-bare';
    surface.wrap = 'off';
    surface.style.cssText = 'position:fixed;inset:40px;z-index:1000;white-space:pre;font:15px monospace;line-height:25px';
    document.body.append(surface);
    surface.value = document.getElementById('editor').value;
  }
  const pos = Math.floor(surface.value.length * fraction);
  surface.focus();
  surface.setSelectionRange(pos, pos);
  surface.dispatchEvent(new Event('select'));
  ${KEY_TIMER}
  return true;`;

async function keys(app, fraction, bare) {
  await app.exec(PREPARE, fraction, bare);
  await pause(1500);
  for (let i = 0; i < KEYS; i++) {
    const key = i % 5 === 4 ? "\uE003" : "x";
    await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: key }, { type: "keyUp", value: key }] }]);
    await app.session.releaseActions();
    await untilTrue(app, `return window.__keyLatencies.length > ${i}`, "key", 5 * 60 * 1000);
  }
  const latencies = await app.exec("return window.__keyLatencies");
  if (bare) await app.exec("document.getElementById('bench-bare').remove(); return true");
  return latencies;
}

const app = await startApp({ folders, args: [file] });
try {
  await app.session.setTimeouts(0, 600000, 600000);
  await untilTrue(app, "return document.documentElement.dataset.pageStarted === 'true'", "page start");
  const started = Date.now();
  await untilTrue(app, `return document.getElementById('editor-render-loader').dataset.visible !== 'true' && !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`, "coloured row", 10 * 60 * 1000);
  await app.execAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  const open = Date.now() - started;
  console.log(`${`one row of ${BYTES.toLocaleString("en")} characters`.padEnd(34)} ${"Pavix".padStart(12)} ${"text area".padStart(12)}`);
  console.log(`${"page start to first coloured paint".padEnd(34)} ${String(open).padStart(9)} ms`);
  await pause(2000);
  for (const [label, fraction] of [["start", 0], ["middle", 0.5]]) {
    const ours = await keys(app, fraction, false);
    const bare = await keys(app, fraction, true);
    for (const p of [50, 95]) {
      const a = percentile(ours, p);
      const b = percentile(bare, p);
      console.log(`${`key at the ${label}, p${p}`.padEnd(34)} ${a.toFixed(1).padStart(9)} ms ${b.toFixed(1).padStart(9)} ms   ratio ${(a / b).toFixed(2)}`);
    }
  }
  console.log(`${"web process memory".padEnd(34)} ${webProcessMiB().toFixed(0).padStart(8)} MiB`);
  // A second file of the same row opened in the running editor, as a second
  // launch hands it over: to its first coloured paint, against a bare text
  // area's first layout of the row in the same view.
  const second = path.join(folders.work, "second.min.js");
  fs.copyFileSync(file, second);
  const asked = Date.now();
  await runPavix({ folders, args: [second] });
  await untilTrue(app, `return document.querySelector('#tab-list [role="tab"][data-active="true"] .tab-title')?.textContent === 'second.min.js' && document.getElementById('editor-render-loader').dataset.visible !== 'true' && !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`, "the second file", 10 * 60 * 1000);
  await app.execAsync("const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  const reopen = Date.now() - asked;
  const layout = await app.exec(`
    const area = document.createElement('textarea');
    area.wrap = 'off';
    area.style.cssText = 'position:fixed;inset:40px;z-index:1000;white-space:pre;font:15px monospace;line-height:25px';
    document.body.append(area);
    const text = document.getElementById('editor').value;
    const start = performance.now();
    area.value = text;
    void area.scrollWidth;
    const ms = performance.now() - start;
    area.remove();
    return ms;`);
  console.log(`${"open in the running editor".padEnd(34)} ${String(reopen).padStart(9)} ms ${layout.toFixed(1).padStart(9)} ms   ratio ${(reopen / layout).toFixed(2)} (text area: its first layout)`);
} finally {
  await app.stop();
}
