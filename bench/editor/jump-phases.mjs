// Where a Ctrl+End or Ctrl+Home goes in the real application: each jump in
// generated files (BENCH_SIZES, 100,000 and 10,000 rows unless given; the
// content BENCH_CONTENT, "JS comments" unless given), split into the key's
// handling (keydown, keyup), the frame's callbacks, the style and layout
// forced at the frame's end, and the rest up to the frame's end (painting),
// with the elements the page holds before and after. A switch between two
// tabs of the smallest size, split the same way, comes last.
// A tool for finding costs, not a benchmark.
//   bash bench/in-app.sh bench/editor/jump-phases.mjs BUILD_DIR
import fs from "node:fs";
import path from "node:path";
import { makeUserFolders, startApp } from "../../tests/e2e/harness.mjs";
import { untilTrue } from "./in-app-keys.mjs";
import { TYPING_CONTENTS } from "./generate.mjs";

const SIZES = process.env.BENCH_SIZES ? process.env.BENCH_SIZES.split(",").map(Number) : [100_000, 10_000];
const content = TYPING_CONTENTS.find((c) => c.name === (process.env.BENCH_CONTENT ?? "JS comments"));
const second = TYPING_CONTENTS.find((c) => c.name === "Python");
const JUMPS = Number(process.env.JUMPS ?? 6);
const folders = makeUserFolders("pavix-bench-jump-");
const files = SIZES.map((rows) => {
  const file = path.join(folders.work, `jump-${rows}.${content.extension}`);
  fs.writeFileSync(file, content.rows(rows));
  return file;
});
const smallest = Math.min(...SIZES);
const other = path.join(folders.work, `other-${smallest}.${second.extension}`);
fs.writeFileSync(other, second.rows(smallest));
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const COLOURED = `document.getElementById('editor-render-loader').dataset.visible !== 'true' &&
  !!document.querySelector('.highlight-layer-view[data-active="true"] [class^=hljs]')`;

// Page script: from each key (not a modifier alone) or each call of
// window.__phaseStart() on, notes the time of its handlers (from the first
// capturing listener to the last bubbling one), every frame callback until
// the frame, the style and layout a read at the end of the frame's callbacks
// forces, and the end of the frame; window.__phases holds one record each.
const PHASES = `
  if (!window.__phasesOn) {
    window.__phasesOn = true;
    window.__phases = [];
    const raf = window.requestAnimationFrame.bind(window);
    let current = null;
    window.requestAnimationFrame = (fn) => raf((time) => {
      const t = performance.now();
      try { fn(time); } finally { if (current && !current.framed) current.callbacks += performance.now() - t; }
    });
    const elements = () => document.getElementsByTagName('*').length;
    const close = () => {
      const record = current;
      // Registered last: runs after the callbacks the handlers asked for.
      raf(() => {
        record.framed = true;
        const t = performance.now();
        void document.body.offsetHeight;
        void document.getElementById('editor').getBoundingClientRect();
        record.layout = performance.now() - t;
        record.frameAt = t - record.start;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          record.total = performance.now() - record.start;
          record.elementsAfter = elements();
          window.__phases.push(record);
          if (current === record) current = null;
        };
        channel.port2.postMessage(0);
      });
    };
    window.__phaseStart = (name) => {
      current = { name, start: performance.now(), handlers: 0, keyup: 0, callbacks: 0, elementsBefore: elements() };
      close();
    };
    const modifier = (event) => ['Control', 'Shift', 'Alt', 'Meta'].includes(event.key);
    window.addEventListener('keydown', (event) => {
      if (modifier(event)) return;
      window.__phaseStart(event.key);
      current.handlerStart = performance.now();
    }, true);
    window.addEventListener('keydown', (event) => {
      if (!modifier(event) && current) current.handlers = performance.now() - current.handlerStart;
    });
    window.addEventListener('keyup', (event) => {
      if (!modifier(event) && current) current.keyupStart = performance.now();
    }, true);
    window.addEventListener('keyup', (event) => {
      if (!modifier(event) && current && current.keyupStart) current.keyup = performance.now() - current.keyupStart;
    });
  }
  window.__phases.length = 0;
  return true;`;

function line(r) {
  const rest = r.total - r.frameAt;
  return `${r.name.padEnd(10)} total ${r.total.toFixed(0).padStart(4)} ms: keydown ${r.handlers.toFixed(0).padStart(4)}, keyup ${r.keyup.toFixed(0).padStart(3)}, ` +
    `frame callbacks ${r.callbacks.toFixed(0).padStart(3)}, frame at ${r.frameAt.toFixed(0).padStart(4)}, style+layout ${r.layout.toFixed(0).padStart(4)}, ` +
    `then to the frame's end ${(rest - r.layout).toFixed(0).padStart(4)}; elements ${r.elementsBefore} -> ${r.elementsAfter}`;
}

const app = await startApp({ folders, args: [...files, other], env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${files.length + 1}`, "tabs");
  await app.exec(PHASES);
  for (let i = 0; i < files.length; i++) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, `return ${COLOURED}`, "coloured rows");
    await pause(1500);
    await app.exec("document.getElementById('editor').focus(); return true");
    await app.exec(PHASES);
    for (let k = 0; k < JUMPS; k++) {
      const jump = k % 2 === 0 ? "\uE010" : "\uE011";
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: jump }, { type: "keyUp", value: jump }, { type: "keyUp", value: "\uE009" }] }]);
      await app.session.releaseActions();
      await untilTrue(app, `return window.__phases.length > ${k}`, "jump");
      await pause(800);
    }
    console.log(`${path.basename(files[i])}, ${SIZES[i].toLocaleString("en")} rows:`);
    for (const r of await app.exec("return window.__phases")) console.log("  " + line(r));
  }
  // Switches between the smallest file's tab and the other file's tab of its size.
  const small = files[SIZES.indexOf(smallest)];
  const indexes = [files.indexOf(small), files.length];
  await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${indexes[1]}].click(); return true`);
  await untilTrue(app, `return ${COLOURED}`, "coloured rows");
  await pause(1500);
  console.log(`switching between two ${smallest.toLocaleString("en")}-row tabs:`);
  for (let round = 0; round < 6; round++) {
    const record = await app.execAsync(`const [index, done] = arguments;
      const tab = document.querySelectorAll('#tab-list [role="tab"]')[index];
      window.__phases.length = 0;
      window.__phaseStart('switch');
      const t = performance.now();
      tab.click();
      const click = performance.now() - t;
      const check = () => requestAnimationFrame(() => {
        if (!(tab.dataset.active === 'true' && ${COLOURED})) return check();
        const at = performance.now();
        const give = () => window.__phases.length ? done({ ...window.__phases[0], handlers: click, colouredAt: at - window.__phases[0].start }) : setTimeout(give, 5);
        setTimeout(give, 0);
      });
      check();`, indexes[round % 2]);
    console.log("  " + line(record) + `; coloured ${record.colouredAt.toFixed(0)} ms`);
    await pause(800);
  }
} catch (error) {
  console.error(app.log.join("").slice(-4000));
  throw error;
} finally {
  await app.stop();
}
