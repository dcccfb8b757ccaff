// Tabs across windows in the real application. Times are taken in both
// windows as performance.timeOrigin + performance.now() (one clock), each
// figure printed as a ratio against a baseline of the same run:
// - "Open in new window" to the torn-off window's first painted tab, for
//   tabs of 10 KiB, 1 MiB and 20 MiB (light mode), against the start of an
//   empty torn-off window;
// - a 1 MiB and a 20 MiB tab moved to another window, to its painted tab there,
//   against event|emit_to of a payload of the same size that nothing handles;
// - the pointer leaving the window with a dragged tab, to the preview window
//   painted, against a plain 240 x 44 window of the same page made directly;
// - what a drop of 20 files waits on ownership queries, with a torn-off
//   window open (each file asks and waits 180 ms) against main alone.
// The tabs reach main as another window hands one over, not read from files,
// so no large command answer is part of the figures.
import fs from "node:fs";
import path from "node:path";
import { dragFiles, makeUserFolders, sleep, startApp, waitFor, xdotool } from "../../tests/e2e/harness.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 3);
const KiB = 1024;
const MiB = 1024 * 1024;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

const folders = makeUserFolders("pavix-bench-windows-");
const keep = path.join(folders.work, "keep.txt");
fs.writeFileSync(keep, "keeps main open\n");
const sizes = [
  { name: "10 KiB", size: 10 * KiB, light: false },
  { name: "1 MiB", size: 1 * MiB, light: false },
  { name: "20 MiB light", size: 20 * MiB, light: true },
];
// BENCH_PARTS="tear,move,preview,drop" runs only those parts.
const PARTS = new Set((process.env.BENCH_PARTS ?? "tear,move,preview,drop").split(","));
const app = await startApp({ folders, args: [keep] });

const now = () => app.exec("return performance.timeOrigin + performance.now()");

async function labels() {
  return (await app.invoke("window|get_all_windows")).value;
}

/// Switches to the window with the label, waiting for its page.
async function switchTo(label) {
  await app.switchToLabel(label, 60000);
}

/// The new label among the windows, once it appears.
async function newLabel(before, prefix) {
  return waitFor(async () => (await labels()).find((label) => label.startsWith(prefix) && !before.includes(label)), { timeoutMs: 60000, what: `a new ${prefix} window` });
}

/// The time of a performance mark of the current window, once it is there.
async function markTime(name) {
  return waitFor(
    () => app.exec("const [name] = arguments; const mark = performance.getEntriesByName(name)[0]; return mark ? performance.timeOrigin + mark.startTime : null", name),
    { timeoutMs: 120000, intervalMs: 100, what: `the mark ${name}` },
  );
}

// A tab of the size as the page's windows hand one over, built in the page.
const tabScript = (target) => `
  const [size, light, id, done] = arguments;
  const line = 'const value = compute(index, factor) + offset; // a row of plain text\\n';
  const body = line.repeat(Math.ceil(size / line.length)).slice(0, size);
  const tab = { id, path: null, title: id, text: body, savedText: '', lineEnding: '\\n', savedLineEnding: '\\n',
    encoding: 'utf-8', savedEncoding: 'utf-8', lightweightMode: light, scrollTop: 0, scrollLeft: 0, selectionStart: 0, selectionEnd: 0, diskFingerprint: null };
  const t0 = performance.timeOrigin + performance.now();
  window.__PAVIX__.emitTo('${target}', 'receive-detached-tab', { tab, targetLabel: '${target}', sourceLabel: 'bench' }).then(() => done(t0));`;

/// Hands main a tab of the size and waits until it is the active one.
async function giveMain(entry, id) {
  await app.execAsync(tabScript("main"), entry.size, entry.light, id);
  await waitFor(() => app.exec("const [id] = arguments; const t = document.querySelector('#tab-list [data-tab-id=\"' + id + '\"]'); return !!t && t.dataset.active === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true'", id), { timeoutMs: 120000, what: `tab ${id}` });
}

const tearOffScript = `
  const tab = [...document.querySelectorAll('#tab-list [role="tab"]')].find((t) => t.dataset.active === 'true');
  const t0 = performance.timeOrigin + performance.now();
  tab.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 20, clientY: 20 }));
  document.querySelector('#tab-context-menu [data-action="open-new-window"]').click();
  return t0;`;

async function closeWindow(label) {
  await switchTo("main");
  await app.invoke("window|close", { label });
  await waitFor(async () => !(await labels()).includes(label), { what: `${label} closed` });
}

try {
  await app.session.setTimeouts(0, 300000, 300000);

  if (PARTS.has("tear")) {
  // The baseline: an empty torn-off window (no hand-over) made from main.
  const empty = [];
  for (let round = 0; round < ROUNDS; round++) {
    await switchTo("main");
    const label = `detached-bench-${round}`;
    const t0 = await now();
    await app.invoke("webview|create_webview_window", { label, url: `/?detachedTab=bench-${round}`, width: 1000, height: 720 });
    await switchTo(label);
    empty.push((await markTime("detached-tab-painted")) - t0);
    await closeWindow(label);
  }
  const emptyStart = median(empty);
  console.log(`"Open in new window" to the first painted tab (median of ${ROUNDS}); ratio against an empty torn-off window's start (${ms(emptyStart)})`);
  for (const entry of sizes) {
    const times = [];
    for (let round = 0; round < ROUNDS; round++) {
      await switchTo("main");
      await giveMain(entry, `tear-${round}-${entry.size}`);
      const before = await labels();
      const t0 = await app.exec(tearOffScript);
      const label = await newLabel(before, "detached-");
      await switchTo(label);
      times.push((await markTime("detached-tab-painted")) - t0);
      await closeWindow(label);
    }
    const time = median(times);
    console.log(`  ${entry.name.padEnd(13)} ${ms(time)}, ratio ${(time / emptyStart).toFixed(2)}`);
  }

  }

  if (PARTS.has("move")) {
  // Moving a tab: the target window is an empty torn-off window.
  await switchTo("main");
  await app.invoke("webview|create_webview_window", { label: "detached-target", url: "/?detachedTab=target", width: 900, height: 600 });
  await switchTo("detached-target");
  await markTime("detached-tab-painted");
  await app.execAsync(
    `const done = arguments[0];
     window.__PAVIX__.listen('bench-noop', () => { window.__noopAt = performance.timeOrigin + performance.now(); }).then(() => done(true));`,
  );
  console.log(`moving a tab to another window, to its painted tab there (median of ${ROUNDS}); ratio against event|emit_to of the same payload that nothing handles`);
  for (const entry of [sizes[1], sizes[2]]) {
    const moves = [];
    const bare = [];
    for (let round = 0; round < ROUNDS; round++) {
      await switchTo("detached-target");
      await app.exec("performance.clearMarks('received-tab-painted'); window.__noopAt = null");
      await switchTo("main");
      const t0 = await app.execAsync(tabScript("detached-target"), entry.size, entry.light, `moved-${round}-${entry.size}`);
      await switchTo("detached-target");
      moves.push((await markTime("received-tab-painted")) - t0);
      await switchTo("main");
      const n0 = await app.execAsync(
        `const [size, done] = arguments;
         const tab = { text: 'x'.repeat(size - 1) + '\\n', savedText: '' };
         const t0 = performance.timeOrigin + performance.now();
         window.__PAVIX__.emitTo('detached-target', 'bench-noop', { tab, targetLabel: 'detached-target', sourceLabel: 'main' }).then(() => done(t0));`,
        entry.size,
      );
      await switchTo("detached-target");
      bare.push((await waitFor(() => app.exec("return window.__noopAt"), { timeoutMs: 60000, what: "the bare event" })) - n0);
    }
    const move = median(moves);
    const emitted = median(bare);
    console.log(`  ${entry.name.padEnd(13)} ${ms(move)}; emit_to alone ${ms(emitted)}, ratio ${(move / emitted).toFixed(2)}`);
  }
  await closeWindow("detached-target");

  }

  if (PARTS.has("preview")) {
  // The preview window: a real drag out of the window against a plain window.
  const plain = [];
  for (let round = 0; round < ROUNDS; round++) {
    await switchTo("main");
    const label = `tab-preview-plain-${round}`;
    const t0 = await now();
    await app.invoke("webview|create_webview_window", {
      label, url: "/tab-preview.html?title=plain", width: 240, height: 44, decorations: false, transparent: true, resizable: false, alwaysOnTop: true, skipTaskbar: true, focus: false,
    });
    await switchTo(label);
    plain.push((await markTime("tab-preview-painted")) - t0);
    await closeWindow(label);
  }
  const previews = [];
  for (let round = 0; round < ROUNDS; round++) {
    await switchTo("main");
    await app.exec(
      `window.__leftAt = null;
       window.addEventListener('pointermove', (event) => {
         const outside = event.clientX < 0 || event.clientY < 0 || event.clientX > innerWidth || event.clientY > innerHeight;
         if (outside && window.__leftAt === null) window.__leftAt = performance.timeOrigin + performance.now();
       }, true);`,
    );
    const box = await app.exec("const b = document.querySelector('#tab-list [role=\"tab\"]').getBoundingClientRect(); return { x: Math.round(b.left + b.width / 2), y: Math.round(b.top + b.height / 2) }");
    const inner = (await app.invoke("window|inner_position")).value;
    const size = (await app.invoke("window|outer_size")).value;
    const from = { x: inner.x + box.x, y: inner.y + box.y };
    const to = { x: Math.min(1580, inner.x + size.width + 120), y: from.y + 300 };
    const before = await labels();
    await xdotool("mousemove", "--sync", String(from.x), String(from.y));
    await xdotool("mousedown", "1");
    for (let i = 1; i <= 10; i++) {
      await xdotool("mousemove", "--sync", String(Math.round(from.x + ((to.x - from.x) * i) / 10)), String(Math.round(from.y + ((to.y - from.y) * i) / 10)));
      await sleep(30);
    }
    const label = await newLabel(before, "tab-preview-");
    const left = await app.exec("return window.__leftAt");
    await switchTo(label);
    previews.push((await markTime("tab-preview-painted")) - left);
    // Back inside, then released: the tab stays where it was.
    await switchTo("main");
    await xdotool("mousemove", "--sync", String(from.x + 20), String(from.y));
    await sleep(100);
    await xdotool("mouseup", "1");
    await waitFor(async () => !(await labels()).some((name) => name.startsWith("tab-preview-")), { what: "the preview closed" });
  }
  const preview = median(previews);
  const bare = median(plain);
  console.log(`the pointer leaving the window to the preview painted (median of ${ROUNDS}; aim under 150 ms): ${ms(preview)}; a plain 240 x 44 window ${ms(bare)}, ratio ${(preview / bare).toFixed(2)}`);

  }

  if (PARTS.has("drop")) {
  // A drop of 20 files: with main alone, and with a torn-off window that must be asked.
  const dropped = [];
  for (const kind of ["alone", "asked"]) {
    const batch = Array.from({ length: 20 }, (_, i) => {
      const file = path.join(folders.work, `drop-${kind}-${i}.txt`);
      fs.writeFileSync(file, `${kind} ${i}\n`);
      return file;
    });
    await switchTo("main");
    if (kind === "asked") await app.invoke("webview|create_webview_window", { label: "detached-asked", url: "/?detachedTab=asked", x: 1100, y: 700, width: 480, height: 420 });
    await switchTo("main");
    const count = await app.exec("return document.querySelectorAll('#tab-list [role=\"tab\"]').length");
    await app.record("drag-drop");
    const frame = { ...(await app.invoke("window|outer_position")).value };
    await dragFiles(batch, { x: frame.x + 300, y: frame.y + 300 });
    const dropAt = await waitFor(async () => (await app.recorded("drag-drop")).length > 0 && (await now()), { what: "the drop" });
    await waitFor(async () => (await app.exec("return document.querySelectorAll('#tab-list [role=\"tab\"]').length")) >= count + 20, { timeoutMs: 60000, intervalMs: 20, what: "20 tabs" });
    dropped.push({ kind, time: (await now()) - dropAt });
    if (kind === "asked") await closeWindow("detached-asked");
  }
  const [alone, asked] = dropped.map((entry) => entry.time);
  console.log(`a drop of 20 files to 20 tabs: main alone ${ms(alone)}; with a torn-off window to ask (180 ms a file) ${ms(asked)}, ratio ${(asked / alone).toFixed(2)}`);
  }
} catch (error) {
  process.stderr.write(`${error.stack}\n--- app output ---\n${app.log.join("").slice(-6000)}\n`);
  process.exitCode = 1;
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
