// Probe: first coloured paint of the editor's test page in the benchmarks' WebKitGTK host.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openWebKitPage } from "../../tests/e2e/page-session.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { javascriptRows } from "./generate.mjs";
import { buildPage, PAGE_HELPERS } from "./pages.mjs";

const rows = Number(process.argv[2] ?? 10000);
const setup = process.argv[3] === "--wrap" ? fs.readFileSync("/tmp/wrap.js", "utf8") : (process.argv[3] ?? "");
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
    console.log(`${rows} rows ${setup ? "(" + setup.slice(0, 60) + ")" : ""}: first coloured paint ${ms.toFixed(0)} ms`);
  } finally {
    await session.close();
  }
}
await server.close();
