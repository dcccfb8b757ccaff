// Keystrokes in the real application's web view: the editor against a bare
// text area holding the same text in the same page, on generated JavaScript
// files; each key is timed one at a time from its event to the frame after it.
// Prints each figure and its ratio (ours / bare text area; below 1 is faster).
//   node real-app.mjs [--quick]
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { KEY_TIMER, typeTimedKeys, untilTrue } from "./in-app-keys.mjs";
import { javascriptRows } from "./generate.mjs";

const KEYS = process.argv.includes("--quick") ? 8 : 20;
const SIZES = [1_000, 10_000];

const folders = makeUserFolders("pavix-bench-keys-");
const files = SIZES.map((rows) => {
  const file = path.join(folders.work, `rows-${rows}.js`);
  fs.writeFileSync(file, javascriptRows(rows));
  return file;
});

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((p / 100) * values.length))];
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Puts the caret at the top or on the last row of the surface and starts timing keys.
const PREPARE = `
  const [where, bare] = arguments;
  let surface = document.getElementById('editor');
  if (bare) {
    surface = document.getElementById('bench-bare') || document.createElement('textarea');
    surface.id = 'bench-bare';
    surface.wrap = 'off';
    surface.style.cssText = 'position:fixed;inset:40px;z-index:1000;white-space:pre;font:15px monospace;line-height:1.65';
    if (!surface.isConnected) document.body.append(surface);
    surface.value = document.getElementById('editor').value;
  }
  const pos = where === 'top' ? 0 : surface.value.lastIndexOf('\\n') + 1;
  surface.focus();
  surface.setSelectionRange(pos, pos);
  surface.scrollTop = where === 'top' ? 0 : surface.scrollHeight;
  surface.dispatchEvent(new Event('select'));
  ${KEY_TIMER}
  return true;`;


async function keys(app, where, bare) {
  await app.exec(PREPARE, where, bare);
  await pause(1000);
  const latencies = await typeTimedKeys(app, KEYS);
  if (bare) await app.exec("document.getElementById('bench-bare').remove(); return true");
  return latencies;
}

const app = await startApp({ folders, args: files, env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${files.length}`, "tabs");
  console.log(`${"figure".padEnd(40)} ${"Pavix".padStart(12)} ${"text area".padStart(12)}`);
  for (let i = 0; i < files.length; i++) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, `return document.getElementById('editor-render-loader').dataset.visible !== 'true' && !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`, "coloured rows");
    await pause(1500);
    for (const where of ["top", "bottom"]) {
      const ours = await keys(app, where, false);
      const bare = await keys(app, where, true);
      for (const p of [50, 95]) {
        const a = percentile(ours, p);
        const b = percentile(bare, p);
        console.log(`${`${SIZES[i].toLocaleString("en")} rows: key at the ${where}, p${p}`.padEnd(40)} ${a.toFixed(1).padStart(9)} ms ${b.toFixed(1).padStart(9)} ms   ratio ${(a / b).toFixed(2)}`);
      }
    }
  }
} finally {
  await app.stop();
}
