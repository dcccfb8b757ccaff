// Find and replace in the real application's web view, on generated
// JavaScript files of 10,000 rows and of 3,145,727 bytes: a search for a
// one-character query from the button press to the frame with its marks
// painted, against the scan for the query alone; and Replace all until the
// new text is drawn, against split and join alone on the same text. Each
// figure is the median of its runs, printed with its ratio to the baseline.
//   node search.mjs [--quick]
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { untilTrue } from "../editor/in-app-keys.mjs";
import { javascriptOfSize, javascriptRows } from "../editor/generate.mjs";

const RUNS = process.argv.includes("--quick") ? 3 : 9;
const QUERY = "e";
/// Not in the generated text, so replacing there and back restores it.
const STAND_IN = "\u00a7";

const folders = makeUserFolders("pavix-bench-find-");
const inputs = [
  ["10,000 rows", javascriptRows(10_000)],
  ["3,145,727 bytes", javascriptOfSize(3_145_727)],
].map(([label, text], i) => {
  const file = path.join(folders.work, `find-${i}.js`);
  fs.writeFileSync(file, text);
  return { label, file };
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/// Page script: presses a panel button with the find (and replace) field set,
/// and answers the time from the press to the frame after it, once marks
/// (or none, for Replace all) are on the screen.
const PRESS = `
  const [button, find, replacement, done] = arguments;
  const field = document.getElementById('replace-find');
  if (field.value !== find) {
    field.value = find;
    field.dispatchEvent(new Event('input'));
  }
  document.getElementById('replace-with').value = replacement;
  const start = performance.now();
  document.getElementById(button).click();
  // Replace all is drawn by a full render: frames pass until its first row shows the new text.
  const drawn = () => button !== 'replace-all' || !document.querySelector('.highlight-layer-view[data-active="true"] .syntax-line').textContent.includes(find);
  const frame = () => requestAnimationFrame(() => {
    if (!drawn()) return frame();
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      const marks = document.querySelectorAll('.highlight-layer-view[data-active="true"] .replace-occurrence').length;
      done({ ms: performance.now() - start, marks });
    };
    channel.port2.postMessage(0);
  });
  frame();`;

/// Page script: the baselines on the editor's own text.
const BASELINE = `
  const [kind, query, replacement] = arguments;
  const text = document.getElementById('editor').value;
  const start = performance.now();
  let count = 0;
  if (kind === 'scan') {
    for (let at = text.indexOf(query); at !== -1; at = text.indexOf(query, at + query.length)) count++;
  } else count = text.split(query).join(replacement).length;
  return { ms: performance.now() - start, count };`;

/// Opens the panel with Primary+key and waits for its mode.
async function openPanel(app, key, mode) {
  await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: key }, { type: "keyUp", value: key }, { type: "keyUp", value: "\uE009" }] }]);
  await app.session.releaseActions();
  await untilTrue(app, `const panel = document.getElementById('replace-panel'); return !panel.hidden && panel.dataset.mode === '${mode}'`, `the panel in ${mode} mode`);
}

async function timed(runs, step) {
  const times = [];
  for (let i = 0; i < runs; i++) times.push((await step()).ms);
  return median(times);
}

function report(label, ours, base) {
  console.log(`${label.padEnd(52)} ${ours.toFixed(1).padStart(9)} ms ${base.toFixed(2).padStart(9)} ms   ratio ${(ours / base).toFixed(1)}`);
}

const app = await startApp({ folders, args: inputs.map((input) => input.file), env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${inputs.length}`, "tabs");
  console.log(`${"figure".padEnd(52)} ${"Pavix".padStart(12)} ${"baseline".padStart(12)}`);
  for (let i = 0; i < inputs.length; i++) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, `return document.getElementById('editor-render-loader').dataset.visible !== 'true' && !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`, "coloured rows");
    await app.exec("const e = document.getElementById('editor'); e.focus(); e.setSelectionRange(0, 0); return true");
    await openPanel(app, "f", "find");
    const { label } = inputs[i];

    // Each press is a whole search: every match found, the next one current, its rows redrawn.
    const search = await timed(RUNS, async () => {
      const result = await app.execAsync(PRESS, "replace-next", QUERY, "");
      if (result.marks === 0) throw new Error("bench: a search painted no marks");
      return result;
    });
    const scan = await timed(RUNS, () => app.exec(BASELINE, "scan", QUERY, ""));
    report(`${label}: search "${QUERY}" to painted marks / scan`, search, scan);

    await openPanel(app, "h", "replace");
    // Replace all there and back, so every run starts from the same text.
    const replaceTimes = [];
    for (let run = 0; run < RUNS; run++) {
      replaceTimes.push((await app.execAsync(PRESS, "replace-all", QUERY, STAND_IN)).ms);
      await app.execAsync(PRESS, "replace-all", STAND_IN, QUERY);
    }
    const split = await timed(RUNS, () => app.exec(BASELINE, "split", QUERY, STAND_IN));
    report(`${label}: Replace all "${QUERY}" / split and join`, median(replaceTimes), split);
    await app.exec("document.getElementById('replace-close').click(); return true");
  }
} finally {
  await app.stop();
}
