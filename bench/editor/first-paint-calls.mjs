// The first coloured paint of the editor's test page in the benchmarks'
// WebKitGTK host; with --calls, the time spent in each method of the
// editor's parts (inclusive; a forced layout counts in the method that read
// layout first). A tool for finding costs, not a benchmark.
//   node first-paint-calls.mjs ROWS [--calls | SETUP_SCRIPT]
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openWebKitPage } from "../../tests/e2e/page-session.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { javascriptRows } from "./generate.mjs";
import { buildPage, PAGE_HELPERS } from "./pages.mjs";

const rows = Number(process.argv[2] ?? 10000);
// Wraps every method of the editor's parts to add up its time and calls in window.__prof.
const COUNT_CALLS = `window.__prof = {};
const parts = window.pavixEditorTest.editor.parts;
for (const [name, part] of Object.entries(parts)) {
  if (!part || typeof part !== "object") continue;
  let proto = Object.getPrototypeOf(part);
  const seen = new Set();
  while (proto && proto !== Object.prototype) {
    for (const key of Object.getOwnPropertyNames(proto)) {
      if (key === "constructor" || seen.has(key)) continue;
      const d = Object.getOwnPropertyDescriptor(proto, key);
      if (!d || typeof d.value !== "function") continue;
      seen.add(key);
      const fn = part[key];
      const label = name + "." + key;
      part[key] = function (...args) {
        const t = performance.now();
        try { return fn.apply(this, args); } finally {
          const e = window.__prof[label] ??= { ms: 0, calls: 0 };
          e.ms += performance.now() - t; e.calls++;
        }
      };
    }
    proto = Object.getPrototypeOf(proto);
  }
}
`;
const setup = process.argv[3] === "--calls" ? COUNT_CALLS : (process.argv[3] ?? "");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-fp-"));
await buildPage("ours-page.js", work);
const server = await serveFolder(work);
const text = javascriptRows(rows);
for (let round = 0; round < Number(process.env.ROUNDS ?? 3); round++) {
  const session = await openWebKitPage(server.url, { width: 1200, height: 800, browser: process.env.PAVIX_BENCH_HOST });
  try {
    await session.page.waitForFunction(() => Boolean(window.benchEditor), { timeoutMs: 60_000 });
    await session.page.evaluate(PAGE_HELPERS);
    if (setup) await session.page.evaluate(new Function(setup));
    const ms = await session.page.evaluate(async (t) => {
      const start = performance.now();
      window.benchEditor.setText(t, "js");
      for (;;) {
        const end = await window.benchFrameAfter();
        if (window.benchEditor.coloured()) return end - start;
      }
    }, text);
    const prof = await session.page.evaluate(() => Object.entries(window.__prof ?? {}).sort((a, b) => b[1].ms - a[1].ms).slice(0, 30).map(([k, v]) => `${v.ms.toFixed(0).padStart(6)} ms ${String(v.calls).padStart(5)}x ${k}`).join("\n"));
    if (prof) console.log(prof);
    console.log(`${rows} rows${setup && setup !== COUNT_CALLS ? " (" + setup + ")" : ""}: first coloured paint ${ms.toFixed(0)} ms`);
  } finally {
    await session.close();
  }
}
await server.close();
