// Open and save in the real application. Opening is timed from the open
// request (the toolbar's open button, answered by the scripted dialog) to the
// end of the first painted frame with coloured rows (to the first painted frame at all
// in light mode, with the time spent in the large-file question left out);
// each figure is a ratio against `read_file_text` of the same file alone,
// called from the same page, against that plus a bare text area's first
// layout of the text in the same view, and against `cat FILE > /dev/null`.
// The first open after the start is shown apart from the later ones: the
// engine's first paint of text after a start costs far more than the next
// ones, so it is set against a bare text area laid out first thing after a
// start of its own. Saving a
// 2.9 MiB document is timed from the save button to the end of the write
// against `write_file_text` of the same contents alone.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { javascriptSource, openNext, pageSettled, readScript } from "./open-page.mjs";

// ROUNDS opens of each size; BENCH_CASES="100 KiB,1 MiB" runs only those.
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const KiB = 1024;
const MiB = 1024 * 1024;
const CASES_ALL = [
  { name: "100 KiB", size: 100 * KiB, light: false },
  { name: "1 MiB", size: 1 * MiB, light: false },
  { name: "2.9 MiB", size: Math.round(2.9 * MiB), light: false },
  { name: "10 MiB light", size: 10 * MiB, light: true },
  { name: "50 MiB light", size: 50 * MiB, light: true },
];
const CASES = process.env.BENCH_CASES ? CASES_ALL.filter((c) => process.env.BENCH_CASES.split(',').includes(c.name)) : CASES_ALL;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

function catTime(file) {
  const start = process.hrtime.bigint();
  execFileSync("sh", ["-c", 'cat "$1" > /dev/null', "sh", file]);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

const folders = makeUserFolders("pavix-bench-documents-");
const files = [];
for (const entry of CASES) {
  const text = javascriptSource(entry.size);
  entry.files = [];
  for (let round = 0; round < ROUNDS; round++) {
    const file = path.join(folders.work, `${entry.name.replace(/\W+/g, "-")}-${round}.js`);
    fs.writeFileSync(file, text);
    entry.files.push(file);
    files.push([file]);
  }
}
const dialogs = writeDialogScript(folders, { open: files });

/// A bare text area's first layout of the first case's text, as the first
/// paint of a start of its own.
async function floorAfterStart() {
  const own = makeUserFolders("pavix-bench-documents-floor-");
  const first = await startApp({ folders: own, env: { NO_AT_BRIDGE: "1" } });
  try {
    await first.session.setTimeouts(0, 300000, 300000);
    await pageSettled(first);
    const read = await first.execAsync(readScript, CASES[0].files[0], true);
    if (read.failed) throw new Error(read.failed);
    return read.time + read.layout;
  } finally {
    await first.stop();
    // The engine's web process may still be writing its caches under the home
    // folder after the app has gone; a folder left behind only costs space.
    try {
      fs.rmSync(own.root, { recursive: true, force: true, maxRetries: 30, retryDelay: 200 });
    } catch (error) {
      console.error(`bench: left ${own.root} behind: ${error.message}`);
    }
  }
}

const closeAll = `
  for (const close of document.querySelectorAll('#tab-list .tab-close')) close.click();
  return document.querySelectorAll('#tab-list [role="tab"]').length;`;

const coldFloor = await floorAfterStart();
const app = await startApp({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs, NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await pageSettled(app);
  console.log(`opening to the first painted frame (median of ${ROUNDS}, the first open after the start apart); ratios against read_file_text alone and cat of the same file`);
  let firstOpen = null;
  for (const entry of CASES) {
    const opens = [];
    const tabs = [];
    const reads = [];
    const layouts = [];
    const cats = [];
    for (const file of entry.files) {
      const result = await openNext(app, entry.light);
      if (result.failed) throw new Error(`${entry.name}: ${result.failed}`);
      if (result.light !== String(entry.light)) throw new Error(`${entry.name}: light mode ${result.light}`);
      if (firstOpen === null && ROUNDS > 1) firstOpen = result;
      else {
        opens.push(result.total);
        tabs.push(result.tab);
      }
      await app.exec(closeAll);
      const read = await app.execAsync(readScript, file, !entry.light);
      if (read.failed) throw new Error(read.failed);
      reads.push(read.time);
      layouts.push(read.layout);
      cats.push(catTime(file));
    }
    const open = median(opens);
    const read = median(reads);
    const cat = median(cats);
    const floor = entry.light ? null : read + median(layouts);
    console.log(
      `  ${entry.name.padEnd(13)} open ${ms(open)} (tab shown at ${ms(median(tabs))}); read_file_text ${ms(read)}, ratio ${(open / read).toFixed(2)}; ` +
        (floor === null ? "" : `with a bare text area's first layout ${ms(floor)}, ratio ${(open / floor).toFixed(2)}; `) +
        `cat ${ms(cat)}, ratio ${(open / cat).toFixed(0)}`,
    );
    if (entry === CASES[0] && firstOpen) {
      console.log(
        `  ${entry.name.padEnd(13)} first open after the start ${ms(firstOpen.total)} (tab shown at ${ms(firstOpen.tab)}); ` +
          `a bare text area's first layout as the first paint after a start, with read_file_text, ${ms(coldFloor)}, ratio ${(firstOpen.total / coldFloor).toFixed(2)}`,
      );
    }
  }

  // Saving: a 2.9 MiB document edited once, saved by the toolbar button.
  const saveCase = CASES_ALL[2];
  if (CASES.includes(saveCase)) {
    const saveFile = saveCase.files[0];
    const saveScript = `
      const [done] = arguments;
      const dot = () => document.querySelector('#tab-list [role="tab"][data-active="true"] .dirty-dot');
      const start = performance.now();
      document.getElementById('save-file').click();
      const poll = () => (dot() && dot().dataset.visible === 'false' ? done(performance.now() - start) : setTimeout(poll, 0));
      poll();`;
    const writeScript = `
      const [file, contents, done] = arguments;
      const start = performance.now();
      window.__PAVIX__.invoke('write_file_text', { path: file, contents }).then(() => done(performance.now() - start), (e) => done({ failed: String(e) }));`;
    // The scripted dialog goes on from the answers it has given.
    fs.writeFileSync(dialogs, JSON.stringify({ open: [...files, [saveFile]], save: [], message: [] }));
    await app.exec("return 1");
    const reopened = await openNext(app, false);
    if (reopened.failed) throw new Error(reopened.failed);
    const saves = [];
    const writes = [];
    const contents = fs.readFileSync(saveFile, "utf8");
    for (let round = 0; round < ROUNDS; round++) {
      await app.session.elementSendKeys(Object.values(await app.session.findElement("css selector", "#editor"))[0], "x");
      await app.execAsync("const done = arguments[0]; const poll = () => document.querySelector('#tab-list .dirty-dot').dataset.visible === 'true' ? done(true) : setTimeout(poll, 10); poll();");
      saves.push(await app.execAsync(saveScript));
      const write = await app.execAsync(writeScript, path.join(folders.work, "write-alone.js"), contents);
      if (write.failed) throw new Error(write.failed);
      writes.push(write);
    }
    const save = median(saves);
    const write = median(writes);
    const worst = Math.max(...saves);
    console.log(`saving 2.9 MiB (median of ${ROUNDS}): save ${ms(save)} (slowest ${ms(worst)}); write_file_text alone ${ms(write)}, ratio ${(save / write).toFixed(2)} (slowest ${(worst / write).toFixed(2)})`);
  }
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
