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
import { PHASE_TIMER, phaseLine, untilTrue } from "./in-app-keys.mjs";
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

const app = await startApp({ folders, args: [...files, other], env: { NO_AT_BRIDGE: "1" } });
try {
  await app.session.setTimeouts(0, 300000, 300000);
  await untilTrue(app, `return document.querySelectorAll('#tab-list [role="tab"]').length === ${files.length + 1}`, "tabs");
  await app.exec(PHASE_TIMER);
  for (let i = 0; i < files.length; i++) {
    await app.exec(`document.querySelectorAll('#tab-list [role="tab"]')[${i}].click(); return true`);
    await untilTrue(app, `return ${COLOURED}`, "coloured rows");
    await pause(1500);
    await app.exec("document.getElementById('editor').focus(); return true");
    await app.exec(PHASE_TIMER);
    for (let k = 0; k < JUMPS; k++) {
      const jump = k % 2 === 0 ? "\uE010" : "\uE011";
      await app.session.performActions([{ type: "key", id: "keyboard", actions: [{ type: "keyDown", value: "\uE009" }, { type: "keyDown", value: jump }, { type: "keyUp", value: jump }, { type: "keyUp", value: "\uE009" }] }]);
      await app.session.releaseActions();
      await untilTrue(app, `return window.__phases.length > ${k}`, "jump");
      await pause(800);
    }
    console.log(`${path.basename(files[i])}, ${SIZES[i].toLocaleString("en")} rows:`);
    for (const r of await app.exec("return window.__phases")) console.log("  " + phaseLine(r));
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
    console.log("  " + phaseLine(record) + `; coloured ${record.colouredAt.toFixed(0)} ms`);
    await pause(800);
  }
} catch (error) {
  console.error(app.log.join("").slice(-4000));
  throw error;
} finally {
  await app.stop();
}
