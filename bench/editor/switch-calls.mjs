// Switches between two 10,000-row tabs on the editor's test page in the
// benchmarks' WebKitGTK host, with the time spent in each method of the
// editor's parts over the timed switches (as key-calls.mjs does for keys).
// A tool for finding costs, not a benchmark.
//   node switch-calls.mjs [ROWS]
import { TYPING_CONTENTS } from "./generate.mjs";
import { openBenchPage } from "./bench-page.mjs";
import { percentile } from "./pages.mjs";
import { COUNT_CALLS, REPORT_CALLS } from "./method-timer.mjs";

const rows = Number(process.argv[2] ?? 10_000);
const SWITCHES = Number(process.env.SWITCHES ?? 8);
const { page, close } = await openBenchPage("ours-page.js", "switch-calls");
try {
  for (const content of TYPING_CONTENTS.slice(0, 2)) {
    await page.evaluate((text, extension) => window.benchEditor.setText(text, extension), content.rows(rows), content.extension);
    await page.waitForFunction(() => window.benchEditor.coloured(), { timeoutMs: 300_000 });
    await page.waitForTimeout(1000);
  }
  await page.evaluate(new Function(COUNT_CALLS));
  // The text area's held rows are timed too (they sit behind textArea.load).
  await page.evaluate(() => {
    const cuts = window.pavixEditorTest.editor.parts.textArea.window?.cuts;
    if (!cuts) return;
    for (const key of Object.getOwnPropertyNames(Object.getPrototypeOf(cuts))) {
      const fn = cuts[key];
      if (key === "constructor" || typeof fn !== "function") continue;
      cuts[key] = function (...args) {
        const t = performance.now();
        try { return fn.apply(this, args); } finally {
          const e = window.__prof["cuts." + key] ??= { ms: 0, calls: 0, max: 0 };
          const took = performance.now() - t;
          e.ms += took; e.calls++; e.max = Math.max(e.max, took);
        }
      };
    }
  });
  const times = [];
  for (let i = 0; i < SWITCHES; i++) {
    times.push(await page.evaluate((index) => new Promise((resolve) => {
      const api = window.pavixEditorTest;
      const start = performance.now();
      api.switchTo(api.tabs[index].id);
      const check = () => requestAnimationFrame(() => {
        if (!window.benchEditor.coloured() || document.getElementById("editor-render-loader").dataset.visible === "true") return check();
        setTimeout(() => resolve(performance.now() - start), 0);
      });
      check();
    }), i % 2));
    await page.waitForTimeout(600);
  }
  console.log(await page.evaluate(REPORT_CALLS));
  console.log(`switches ${times.map((ms) => ms.toFixed(0)).join(" ")}; median ${percentile(times, 50).toFixed(1)} ms`);
} finally {
  await close();
}
