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
import { COUNT_CALLS, REPORT_CALLS } from "./method-timer.mjs";

const rows = Number(process.argv[2] ?? 10000);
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
    const prof = await session.page.evaluate(REPORT_CALLS);
    if (prof) console.log(prof);
    console.log(`${rows} rows${setup && setup !== COUNT_CALLS ? " (" + setup + ")" : ""}: first coloured paint ${ms.toFixed(0)} ms`);
  } finally {
    await session.close();
  }
}
await server.close();
