// The kept syntax scan's work per key in the benchmarks' WebKitGTK host, for
// each content at the top, the middle and the end of 10,000 and 100,000 rows,
// as a ratio against the same keys in 1,000 rows of the same content in the
// same run: near 1 when a key costs its change, not the document. A tool for
// finding costs beside key-calls.mjs, not one of the issue's figures.
//   node scan-keys.mjs   (BENCH_CONTENTS="JS strings,Python" runs only those)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { openWebKitPage } from "../../tests/e2e/page-session.mjs";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { TYPING_CONTENTS } from "./generate.mjs";
import { buildPage } from "./pages.mjs";

const KEYS = Number(process.env.KEYS ?? 60);
const contents = process.env.BENCH_CONTENTS ? TYPING_CONTENTS.filter((c) => process.env.BENCH_CONTENTS.split(",").includes(c.name)) : TYPING_CONTENTS;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-scan-keys-"));
await buildPage("scan-keys-page.js", work);
const server = await serveFolder(work);
const session = await openWebKitPage(server.url, { width: 800, height: 600, browser: process.env.PAVIX_BENCH_HOST });
try {
  const page = session.page;
  await page.waitForFunction(() => window.scanKeysReady, { timeoutMs: 60_000 });
  console.log(`${"content, place".padEnd(24)} ${"scan per key, ms: 1k".padStart(21)} ${"10k".padStart(7)} ${"100k".padStart(7)}  ${"÷1k: 10k".padStart(9)} ${"100k".padStart(6)}`);
  for (const content of contents) {
    for (const where of ["top", "middle", "end"]) {
      const results = [];
      for (const rows of [1_000, 10_000, 100_000]) results.push(await page.evaluate((n, r, w, k) => window.scanKeys(n, r, w, k), content.name, rows, where, KEYS));
      const [a, b, c] = results;
      const f = (ms) => ms.toFixed(2).padStart(7);
      console.log(`${`${content.name}, ${where}`.padEnd(24)} ${f(a.scan).padStart(21)} ${f(b.scan)} ${f(c.scan)}  ${(b.scan / a.scan).toFixed(2).padStart(9)} ${(c.scan / a.scan).toFixed(2).padStart(6)}`);
    }
  }
} finally {
  await session.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
