// The folder tree and compare view in the real application, each figure a
// ratio to a baseline of the same run:
// - a file chosen for comparison (scripted dialog) to the painted compare
//   view, against GNU diff of the same two files;
// - a click on a folder of 10,000 and of 100,000 entries to its rows
//   listed and those in view painted, against `ls -U` of the folder;
// - the last keystroke of a name search to the painted results on a tree of
//   about 300,000 entries, against `search_directory_entries` called alone
//   from the same page.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";

// ROUNDS of each case; BENCH_PARTS="compare,expand,search" runs only those.
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const PARTS = new Set((process.env.BENCH_PARTS ?? "compare,expand,search").split(","));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

function timed(command, args) {
  const start = process.hrtime.bigint();
  try {
    execFileSync(command, args, { stdio: "ignore", maxBuffer: 1 << 30 });
  } catch (error) {
    // diff ends with 1 when the files differ.
    if (error.status !== 1) throw error;
  }
  return Number(process.hrtime.bigint() - start) / 1e6;
}

function emptyFiles(folder, count, prefix = "f") {
  fs.mkdirSync(folder, { recursive: true });
  for (let i = 0; i < count; i++) fs.closeSync(fs.openSync(path.join(folder, `${prefix}${i}.dat`), "w"));
}

const folders = makeUserFolders("pavix-bench-tree-");

// Compare cases: the largest square table (2,448 lines, no final line feed,
// scattered edits) and two that pair by index.
const compareCases = [2448, 10000, 100000].map((lines) => {
  const left = Array.from({ length: lines }, (_, i) => `line ${i} of the left text, value = ${i * 7};`);
  const right = left.map((line, i) => (i % 97 === 13 ? `${line} // edited` : line));
  const leftFile = path.join(folders.work, `left-${lines}.txt`);
  const rightFile = path.join(folders.work, `right-${lines}.txt`);
  fs.writeFileSync(leftFile, left.join("\n"));
  fs.writeFileSync(rightFile, right.join("\n"));
  return { lines, leftFile, rightFile };
});

// Folders to expand, and the search tree.
const listing = path.join(folders.work, "listing");
if (PARTS.has("expand")) {
  emptyFiles(path.join(listing, "ten-thousand"), 10000);
  emptyFiles(path.join(listing, "hundred-thousand"), 100000);
}
const searchRoot = path.join(folders.work, "search");
if (PARTS.has("search")) {
  for (let d = 0; d < 300; d++) emptyFiles(path.join(searchRoot, `group${d}`), 1000, `entry-${d}-`);
  fs.writeFileSync(path.join(searchRoot, "group150", "needle-report.md"), "");
}

const opens = [];
if (PARTS.has("compare")) for (const entry of compareCases) for (let round = 0; round < ROUNDS; round++) opens.push([entry.leftFile], [entry.rightFile]);
if (PARTS.has("expand")) for (let round = 0; round < ROUNDS * 2; round++) opens.push(listing);
if (PARTS.has("search")) opens.push(searchRoot);
const dialogs = writeDialogScript(folders, { open: opens });
const app = await startApp({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs } });

/// Polls a condition of the page from here: a busy page may hold one
/// request longer than the driver's client waits.
async function waitIn(condition, timeoutMs = 15 * 60 * 1000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      if (await app.exec(`return !!(${condition})`)) return;
    } catch {
      // The page was busy; ask again.
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${condition}`);
}

/// Clicks in the page and measures until the first frame painted after
/// `ready` holds; the time from the click.
async function untilPainted(click, ready) {
  await app.exec(`window.__bench = null;
    const t0 = performance.now();
    ${click};
    const frame = () => requestAnimationFrame(() => (${ready}) ? requestAnimationFrame(() => { window.__bench = performance.now() - t0; }) : frame());
    frame();`);
  await waitIn("window.__bench !== null");
  return app.exec("return window.__bench");
}

/// Opens the next scripted file as the only tab (light mode when it asks).
async function openTab() {
  await app.exec("document.getElementById('open-file').click()");
  await waitIn(`(() => {
    const modal = document.getElementById('large-file-modal');
    if (modal && !modal.hidden) document.getElementById('large-file-light').click();
    return document.querySelectorAll('#tab-list [role="tab"]').length === 1 && document.getElementById('editor-render-loader').dataset.visible !== 'true';
  })()`);
}

try {
  await app.session.setTimeouts(0, 600000, 600000);
  await waitIn("document.documentElement.dataset.pageStarted === 'true'");

  if (PARTS.has("compare")) console.log(`compare view: chosen file to painted view (median of ${ROUNDS}), against GNU diff of the same files`);
  for (const entry of PARTS.has("compare") ? compareCases : []) {
    const views = [];
    const diffs = [];
    for (let round = 0; round < ROUNDS; round++) {
      await openTab();
      views.push(await untilPainted("document.getElementById('diff-button').click()", "!document.getElementById('diff-area').hidden && document.getElementById('diff-right-code').childElementCount > 0"));
      await app.exec("document.getElementById('diff-exit').click(); for (const close of document.querySelectorAll('#tab-list .tab-close')) close.click();");
      await waitIn("document.querySelectorAll('#tab-list [role=\"tab\"]').length === 0");
      diffs.push(timed("diff", [entry.leftFile, entry.rightFile]));
    }
    const view = median(views);
    const diff = median(diffs);
    console.log(`  ${String(entry.lines).padStart(6)} lines: view ${ms(view)}; diff ${ms(diff)}, ratio ${(view / diff).toFixed(1)}`);
  }

  if (PARTS.has("expand")) console.log(`expanding a folder: click to painted rows (median of ${ROUNDS}), against ls -U of the folder`);
  for (const [name, count] of PARTS.has("expand") ? [["ten-thousand", 10000], ["hundred-thousand", 100000]] : []) {
    const expands = [];
    const lists = [];
    for (let round = 0; round < ROUNDS; round++) {
      await app.exec("document.getElementById('open-folder').click()");
      await waitIn(`!!document.querySelector('#folder-tree .folder-tree-row[data-path$="/${name}"]')`);
      expands.push(
        await untilPainted(
          `document.querySelector('#folder-tree .folder-tree-row[data-path$="/${name}"]').click()`,
          `Number(document.getElementById('folder-tree').dataset.rowCount) >= ${count + 2} && !!document.querySelector('#folder-tree .folder-tree-row[data-path*="/${name}/"]')`,
        ),
      );
      lists.push(timed("ls", ["-U", path.join(listing, name)]));
    }
    const expand = median(expands);
    const list = median(lists);
    console.log(`  ${String(count).padStart(6)} entries: expand ${ms(expand)}; ls -U ${ms(list)}, ratio ${(expand / list).toFixed(1)}`);
  }

  if (PARTS.has("search")) {
  console.log(`name search on about 300,000 entries: last keystroke to painted results (median of ${ROUNDS}), against search_directory_entries alone`);
  await app.exec("document.getElementById('open-folder').click()");
  // The tree builds only the rows in view: the root is listed once all 300 groups are.
  await waitIn("Number(document.getElementById('folder-tree').dataset.rowCount) >= 300 && !!document.querySelector('#folder-tree .folder-tree-row')");
  const searches = [];
  for (let round = 0; round < ROUNDS; round++) {
    await app.exec("const f = document.getElementById('folder-search-input'); f.value = ''; f.dispatchEvent(new Event('input'));");
    searches.push(
      await untilPainted(
        "const f = document.getElementById('folder-search-input'); f.value = 'needlerep'; f.dispatchEvent(new Event('input'))",
        "!!document.querySelector('#folder-tree .folder-search-result')",
      ),
    );
  }
  const alone = [];
  for (let round = 0; round < ROUNDS; round++) {
    const result = await app.execAsync(
      `const [path, id, done] = arguments; const start = performance.now();
       window.__PAVIX__.invoke('search_directory_entries', { path, query: 'needlerep', showIgnored: false, requestId: id })
         .then((found) => done({ time: performance.now() - start, count: found.length }), (e) => done({ failed: String(e) }));`,
      searchRoot,
      1_000_000 + round,
    );
    if (result.failed) throw new Error(result.failed);
    alone.push(result.time);
  }
  const search = median(searches);
  const command = median(alone);
  console.log(`  search ${ms(search)} (the 180 ms wait included); search_directory_entries ${ms(command)}, ratio ${(search / command).toFixed(1)}`);
  }
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
