// Where the time of opening a 50 MiB file in light mode goes, in the real
// application: every frame gap over 50 ms with the page's large JSON texts
// made and read and the bridge's sends inside it, and the web process's
// memory after the open and after the first session save. With --perf the
// web process is sampled by perf while the file opens. A tool for finding
// costs, not a benchmark.
//   bench/in-app.sh bench/editor/light-open-profile.mjs BUILD_DIR [--perf FILE] [--size MiB]
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { untilTrue, webMemory, writeRowsFile } from "./in-app-keys.mjs";
import { javascriptRows } from "./generate.mjs";

const MiB = 1024 * 1024;
const option = (name) => { const at = process.argv.indexOf(name); return at < 0 ? null : process.argv[at + 1]; };
const perfFile = option("--perf");
const size = Number(option("--size") ?? 50) * MiB;
const folders = makeUserFolders("pavix-profile-light-");
const small = path.join(folders.work, "small.js");
fs.writeFileSync(small, javascriptRows(100));
const large = path.join(folders.work, "large.js");
writeRowsFile(large, size);
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const INSTRUMENT = `
  const log = window.__profile = { events: [], gaps: [], on: true, t0: performance.now() };
  const now = () => performance.now() - log.t0;
  const big = (value) => typeof value === 'string' ? value.length : 0;
  for (const name of ['stringify', 'parse']) {
    const original = JSON[name];
    JSON[name] = function (...args) {
      const start = now();
      const result = original.apply(this, args);
      const length = name === 'parse' ? big(args[0]) : big(result);
      if (length > 1e6) log.events.push({ what: 'JSON.' + name + ' ' + (length / 1e6).toFixed(1) + ' MB', start, end: now() });
      return result;
    };
  }
  const dispatch = EventTarget.prototype.dispatchEvent;
  EventTarget.prototype.dispatchEvent = function (event) {
    if (event.type !== 'pavix-bridge-call') return dispatch.call(this, event);
    const start = now();
    const result = dispatch.call(this, event);
    const detail = String(event.detail);
    log.events.push({ what: 'send ' + detail.split('\\n')[1] + ' ' + (detail.length / 1e6).toFixed(1) + ' MB', start, end: now() });
    return result;
  };
  let last = now();
  const tick = () => { const t = now(); if (t - last > 50) log.gaps.push({ start: last, end: t }); last = t; if (log.on) requestAnimationFrame(tick); };
  requestAnimationFrame(tick);
  return true;`;

const dialogs = writeDialogScript(folders, { open: [[large]] });
const app = await startApp({ folders, args: [small], env: { PAVIX_DIALOG_SCRIPT: dialogs, NO_AT_BRIDGE: "1" } });
let perf = null;
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 1 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the small file");
  await pause(1500);
  const before = await webMemory(app);
  await app.exec("document.getElementById('open-file').click(); return true");
  await untilTrue(app, "return !document.getElementById('large-file-modal').hidden", "the large-file question");
  await app.exec(INSTRUMENT);
  if (perfFile) {
    const pids = [await app.pid(), ...(await app.webProcessIds())].join(",");
    console.log(`perf: host ${await app.pid()}, web ${(await app.webProcessIds()).join(" ")}`);
    perf = spawn("perf", ["record", "-F", "999", "-g", "-o", perfFile, "-p", pids], { stdio: "ignore" });
    await pause(500);
  }
  await app.exec("window.__profile.events.push({ what: 'answer: open quickly', start: performance.now() - window.__profile.t0, end: performance.now() - window.__profile.t0 }); document.getElementById('large-file-light').click(); return true");
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 2 && document.getElementById('editor-render-loader').dataset.visible !== 'true'`, "the large file");
  const opened = await webMemory(app);
  await pause(4000);
  if (perf) {
    perf.kill("SIGINT");
    await new Promise((resolve) => perf.on("exit", resolve));
  }
  const log = await app.exec("window.__profile.on = false; return window.__profile");
  const settled = await webMemory(app);
  const rows = [...log.events.map((e) => ({ ...e, kind: "  " })), ...log.gaps.map((g) => ({ what: `gap without a frame ${(g.end - g.start).toFixed(0)} ms`, ...g, kind: "" }))].sort((a, b) => a.start - b.start);
  for (const row of rows) console.log(`${row.kind}${row.start.toFixed(0).padStart(7)} .. ${row.end.toFixed(0).padStart(7)} ms  ${row.what}`);
  console.log(`web process memory: before ${(before / MiB).toFixed(0)} MiB; open ${(opened / MiB).toFixed(0)} MiB; 4 s later ${(settled / MiB).toFixed(0)} MiB; file ${(size / MiB).toFixed(0)} MiB`);
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
