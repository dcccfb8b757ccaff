// Where the time of opening a file goes, in the real application: the first
// open after the start and the warm ones after it, each as a timeline from
// the open request to its first coloured paint. It shows the host commands sent,
// each frame (its callbacks, and its rendering up to a task queued in it),
// the page's frame callbacks and timers over 2 ms, and the reads of layout
// and the writes of text or markup over 2 ms (a forced layout counts in the
// read that forced it). A tool for finding costs, not a benchmark.
// With --perf FILE the web process is sampled by perf during one open (the
// first, or the one --perf-open names, from 0), with the script engine's
// compiled functions named in /tmp/perf-PID.map.
//   bench/in-app.sh bench/documents/open-profile.mjs BUILD_DIR [--size KiB] [--warm N] [--perf FILE [--perf-open N]]
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp, writeDialogScript } from "../../tests/e2e/harness.mjs";
import { javascriptSource, openNext, pageSettled } from "./open-page.mjs";

const option = (name, fallback) => { const at = process.argv.indexOf(name); return at < 0 ? fallback : process.argv[at + 1]; };
const size = Number(option("--size", 100)) * 1024;
const warm = Number(option("--warm", 2));
const perfFile = option("--perf", null);
const perfOpen = Number(option("--perf-open", 0));

// Installed once per start; every open starts a new log.
const INSTRUMENT = `
  if (window.__openProfile) return true;
  const log = window.__openProfile = { t0: performance.now(), events: [], frames: [] };
  const now = () => performance.now() - log.t0;
  const label = (fn) => String(fn).replace(/\\s+/g, ' ').slice(0, 90);
  const timed = (what, fn, self, args, least = 2) => {
    const start = now();
    try { return fn.apply(self, args); } finally {
      const end = now();
      if (end - start >= least) log.events.push({ what, start, end });
    }
  };
  // The bridge is frozen: its calls are seen as they are sent to the host.
  const dispatch = EventTarget.prototype.dispatchEvent;
  EventTarget.prototype.dispatchEvent = function (event) {
    if (event.type === 'pavix-bridge-call') log.events.push({ what: 'command sent: ' + String(event.detail).split('\\n')[1], start: now(), end: now() });
    return dispatch.call(this, event);
  };
  // A large answer is parsed as it arrives.
  const parse = JSON.parse;
  JSON.parse = function (text, ...rest) {
    if (typeof text !== 'string' || text.length < 10000) return parse.call(JSON, text, ...rest);
    return timed('JSON.parse of ' + text.length + ' chars', parse, JSON, [text, ...rest], 0);
  };
  const frame = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (fn) => frame((time) => timed('frame callback ' + label(fn), fn, window, [time]));
  const timeout = window.setTimeout.bind(window);
  window.setTimeout = (fn, delay, ...rest) => typeof fn !== 'function' ? timeout(fn, delay, ...rest)
    : timeout((...a) => timed('timer ' + (delay ?? 0) + ' ms ' + label(fn), fn, window, a), delay, ...rest);
  const wrapGetter = (proto, name) => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    Object.defineProperty(proto, name, { ...d, get() { return timed('read ' + name + ' of ' + (this.id || this.className || this.tagName), d.get, this, []); } });
  };
  const wrapSetter = (proto, name) => {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    Object.defineProperty(proto, name, { ...d, set(v) { return timed('write ' + name + ' of ' + (this.id || this.className || this.tagName) + ' (' + String(v).length + ' chars)', d.set, this, [v]); } });
  };
  for (const name of ['scrollTop', 'scrollLeft', 'scrollHeight', 'scrollWidth', 'clientWidth', 'clientHeight']) wrapGetter(Element.prototype, name);
  for (const name of ['offsetHeight', 'offsetWidth', 'offsetTop']) wrapGetter(HTMLElement.prototype, name);
  for (const name of ['scrollTop', 'scrollLeft']) wrapSetter(Element.prototype, name);
  wrapSetter(Element.prototype, 'innerHTML');
  wrapSetter(HTMLTextAreaElement.prototype, 'value');
  const rect = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function () { return timed('read getBoundingClientRect of ' + (this.id || this.className || this.tagName), rect, this, []); };
  for (const [proto, name, what] of [[Storage.prototype, 'getItem', 'storage read'], [Storage.prototype, 'setItem', 'storage write'], [CanvasRenderingContext2D.prototype, 'measureText', 'measureText'], [HTMLTextAreaElement.prototype, 'setSelectionRange', 'setSelectionRange'], [HTMLElement.prototype, 'focus', 'focus']]) {
    const fn = proto[name];
    proto[name] = function (...a) { return timed(what, fn, this, a, 1); };
  }
  const style = window.getComputedStyle;
  window.getComputedStyle = function (...a) { return timed('getComputedStyle', style, window, a); };
  // Each frame: when its callbacks start, and when a task queued in it runs
  // (its rendering done). Through the engine's own functions, not logged.
  const tick = () => frame(() => {
    const start = now();
    timeout(() => { log.frames.push({ start, end: now() }); if (log.on) tick(); }, 0);
  });
  log.start = () => { log.t0 = performance.now(); log.events = []; log.frames = []; log.on = true; tick(); };
  return true;`;

const folders = makeUserFolders("pavix-profile-open-");
const text = javascriptSource(size);
const files = [];
for (let round = 0; round <= warm; round++) {
  const file = path.join(folders.work, `open-${round}.js`);
  fs.writeFileSync(file, text);
  files.push([file]);
}
const dialogs = writeDialogScript(folders, { open: files });
const app = await startApp({ folders, env: { PAVIX_DIALOG_SCRIPT: dialogs, NO_AT_BRIDGE: "1", ...(perfFile ? { JSC_logJITCodeForPerf: "1", WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" } : {}) } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await pageSettled(app);
  // The read alone, by each of the two commands, before the opens.
  for (const command of ["read_file_text", "read_file_text_piece", "read_file_text", "read_file_text_piece"]) {
    const took = await app.execAsync(`
      const [command, file, done] = arguments;
      const start = performance.now();
      window.__PAVIX__.invoke(command, { path: file, start: 0, maxBytes: 4 * 1024 * 1024 }).then(() => done(performance.now() - start), (e) => done(String(e)));`, command, files[0][0]);
    console.log(`${command} alone: ${typeof took === "number" ? took.toFixed(1) + " ms" : took}`);
  }
  // The floor's layout, split: the value written into a bare text area in
  // the editor's font, its style and its layout (each forced), and the frame after them.
  for (let round = 0; round < 2; round++) {
    const floor = await app.execAsync(`
      const [file, done] = arguments;
      window.__PAVIX__.invoke('read_file_text', { path: file }).then((text) => {
        const area = document.createElement('textarea');
        area.wrap = 'off';
        area.style.cssText = 'position:fixed;inset:40px;z-index:1000;white-space:pre';
        const editor = getComputedStyle(document.getElementById('editor'));
        for (const name of ['font-family', 'font-size', 'font-weight', 'line-height', 'letter-spacing', 'tab-size', 'font-kerning', 'font-variant-ligatures', 'font-feature-settings', 'text-rendering']) area.style.setProperty(name, editor.getPropertyValue(name));
        document.body.append(area);
        const start = performance.now();
        area.value = text;
        const written = performance.now();
        void getComputedStyle(area).fontSize;
        const styled = performance.now();
        void area.scrollHeight;
        const laid = performance.now();
        requestAnimationFrame(() => setTimeout(() => { const end = performance.now(); area.remove(); done({ value: written - start, style: styled - written, layout: laid - styled, frame: end - laid }); }, 0));
      });`, files[0][0]);
    console.log(`bare text area: value written in ${floor.value.toFixed(1)} ms, style ${floor.style.toFixed(1)} ms, layout ${floor.layout.toFixed(1)} ms, the frame after ${floor.frame.toFixed(1)} ms`);
  }
  await app.exec(INSTRUMENT);
  if (process.env.OPEN_PROFILE_EXTRA) await app.exec(fs.readFileSync(process.env.OPEN_PROFILE_EXTRA, "utf8"));
  for (let round = 0; round <= warm; round++) {
    let perf = null;
    if (perfFile && round === perfOpen) {
      perf = spawn("perf", ["record", "-F", "999", "-g", "-o", perfFile, "-p", (await app.webProcessIds()).join(",")], { stdio: "ignore" });
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    await app.exec("window.__openProfile.start(); return true");
    const result = await openNext(app, false);
    if (perf) {
      perf.kill("SIGINT");
      await new Promise((resolve) => perf.on("exit", resolve));
    }
    if (result.failed) throw new Error(result.failed);
    const log = await app.exec("const log = window.__openProfile; log.on = false; return { events: log.events, frames: log.frames }");
    console.log(`${round === 0 ? "first open after the start" : "warm open " + round}, ${size / 1024} KiB: first coloured paint at ${result.total.toFixed(0)} ms`);
    const rows = [
      ...log.events.map((e) => ({ ...e, indent: "    " })),
      ...log.frames.map((f, i) => ({ what: `frame ${i + 1}: callbacks to rendering done ${(f.end - f.start).toFixed(0)} ms`, ...f, indent: "  " })),
    ].filter((row) => row.start <= result.total + 50).sort((a, b) => a.start - b.start || b.end - a.end);
    for (const row of rows) console.log(`${row.indent}${row.start.toFixed(0).padStart(6)} .. ${row.end.toFixed(0).padStart(6)} ms  ${row.what}`);
    if (process.env.OPEN_PROFILE_EXTRA) console.log((await app.exec("const m = window.__marks; window.__marks = []; return m")).join("\n"));
    await app.exec("for (const close of document.querySelectorAll('#tab-list .tab-close')) close.click(); return true");
    await new Promise((resolve) => setTimeout(resolve, 1000));
  }
} finally {
  await app.stop();
  fs.rmSync(folders.root, { recursive: true, force: true });
}
