// Where a tab switch's time goes in the real application: two open
// 10,000-row tabs (JavaScript and Python), each switch timed from the click
// to the end of the click's own task (the entry), then to each frame after
// it until the first coloured frame. A tool for finding costs, not a benchmark.
//   bash bench/in-app.sh bench/editor/switch-phases.mjs BUILD_DIR
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { untilTrue } from "./in-app-keys.mjs";
import { TYPING_CONTENTS } from "./generate.mjs";

const ROWS = Number(process.env.ROWS ?? 10_000);
const folders = makeUserFolders("pavix-bench-switch-");
const files = TYPING_CONTENTS.slice(0, 2).map((content) => {
  const file = path.join(folders.work, `${content.name.toLowerCase()}-${ROWS}.${content.extension}`);
  fs.writeFileSync(file, content.rows(ROWS));
  return file;
});
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const COLOURED = `tab.dataset.active === 'true' && document.getElementById('editor-render-loader').dataset.visible !== 'true' &&
  !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`;

const app = await startApp({ folders, args: files, env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === 2`, "tabs");
  if (process.env.CARET_END) {
    // The second tab's caret at its end, the first's at its start.
    for (const [index, key] of [[1, "\uE010"], [0, "\uE011"]]) {
      await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${index}].click(); return true`);
      await pause(1500);
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: key }, { type: "keyUp", value: key }, { type: "keyUp", value: "\uE009" }] }]);
      await app.session.releaseActions();
      await pause(1000);
    }
  }
  if (process.env.FORCE_LAYOUT) await app.exec('window.__forceLayout = true; return true');
  if (process.env.LAYOUT_IN_TASK) await app.exec('window.__layoutInTask = true; return true');
  for (let round = 0; round < 8; round++) {
    const phases = await app.execAsync(`const [index, done] = arguments;
      const tab = document.querySelectorAll('#tab-list [role="tab"]')[index];
      const marks = [];
      const start = performance.now();
      if (!window.__traced) {
        window.__traced = true;
        window.__trace = [];
        const wrap = (kind, fn) => function (...args) {
          const t = performance.now();
          try { return fn.apply(this, args); } finally {
            const took = performance.now() - t;
            if (took > 2) window.__trace.push([kind + ' ' + String(fn).slice(0, 90).replace(/\s+/g, ' '), t, took]);
          }
        };
        const raf = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (fn) => raf(wrap('raf', fn));
        const st = window.setTimeout.bind(window);
        window.__plainTimeout = st;
        // Events the page listens for, timed from a capture listener on the window to a listener added last.
        for (const [type, target] of [['selectionchange', document], ['scroll', document], ['resize', window], ['focusin', document], ['focus', window]]) {
          let at = 0;
          window.addEventListener(type, () => { at = performance.now(); }, true);
          target.addEventListener(type, () => {
            const took = performance.now() - at;
            if (took > 2) window.__trace.push(['event ' + type, at, took]);
          });
        }
        window.setTimeout = (fn, ms, ...rest) => typeof fn === 'function' ? st(wrap('timeout', fn), ms, ...rest) : st(fn, ms, ...rest);
      }
      window.__trace.length = 0;
      window.__readyAt = 0;
      window.__traceStart = start;
      tab.click();
      marks.push(['click task', performance.now() - start]);
      // A ticker of tasks: a gap between two ticks is a long task or a rendering step between them.
      const ticks = [];
      const tick = () => { ticks.push(performance.now() - start); if (ticks.length < 60) window.__plainTimeout(tick, 0); };
      window.__plainTimeout(tick, 0);
      window.__ticks = ticks;
      // The first task after the click's: the promise callbacks the click chained run before it.
      setTimeout(() => {
        marks.push(['first task after', performance.now() - start]);
        if (window.__layoutInTask) {
          const t = performance.now();
          void document.body.offsetHeight;
          marks.push(['layout in first task', performance.now() - t]);
        }
      }, 0);
      if (window.__forceLayout) {
        const t = performance.now();
        void document.getElementById('editor').scrollHeight;
        marks.push(['text area layout', performance.now() - t]);
        const u = performance.now();
        void document.body.getBoundingClientRect();
        marks.push(['rest of layout', performance.now() - u]);
      }
      const check = (n) => requestAnimationFrame(() => {
        const at = performance.now() - start;
        const l0 = performance.now();
        void document.body.offsetHeight;
        marks.push(['layout in frame ' + n, performance.now() - l0]);
        const ready = ${COLOURED};
        setTimeout(() => {
          marks.push(['frame ' + n + (ready ? ' coloured' : ''), at, performance.now() - start]);
          if (ready && !window.__readyAt) window.__readyAt = n;
          if ((window.__readyAt && n >= window.__readyAt + 3) || n > 20) done(marks.concat(window.__trace.map(([k, t, took]) => [k, t - start, t - start + took]), [['ticks', window.__ticks.map((t) => t.toFixed(0)).join(' ')], ['area', document.querySelector('.editor-area').dataset.persistentView + '/' + document.querySelector('.editor-area').dataset.tabSwitchMode]]));
          else check(n + 1);
        }, 0);
      });
      check(1);`, round % 2);
    console.log(phases.map(([name, a, b]) => `${name} ${typeof a === "number" ? a.toFixed(0) : a}${b !== undefined ? "/" + b.toFixed(0) : ""}`).join("\n  "));
    await pause(800);
  }
} finally {
  await app.stop();
}
