// Profiles the page's editor in Chromium: one phase ("open", "key-top",
// "key-bottom", "enter") on a generated file, printing the functions with the
// most self time. A tool for finding costs, not a benchmark.
//   node profile.mjs ROWS PHASE
import * as esbuild from "esbuild";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { serveFolder } from "../../web/testing/static-server.mjs";
import { javascriptRows } from "./generate.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const rows = Number(process.argv[2] ?? 100000);
const phase = process.argv[3] ?? "key-bottom";
const work = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-profile-"));
await esbuild.build({
  entryPoints: { page: path.join(here, "ours-page.js") },
  bundle: true, format: "esm", target: "es2022", minify: false, outdir: work, logLevel: "error",
  nodePaths: [path.join(here, "node_modules"), path.join(here, "..", "..", "web", "node_modules")],
});
const css = fs.existsSync(path.join(work, "page.css")) ? '<link rel="stylesheet" href="/page.css">' : "";
fs.writeFileSync(path.join(work, "index.html"), `<!doctype html><html><head><meta charset="UTF-8">${css}<script type="module" src="/page.js"></script></head><body></body></html>`);
const server = await serveFolder(work);
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: ["--headless", "--no-sandbox", "--disable-gpu"] });
const page = await browser.newPage({ viewport: { width: 1200, height: 800 } });
await page.goto(server.url);
await page.waitForFunction(() => window.benchEditor);
const cdp = await page.context().newCDPSession(page);
await cdp.send("Profiler.enable");
await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
const text = javascriptRows(rows);
const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
if (phase === "open") await cdp.send("Profiler.start");
let t = Date.now();
await page.evaluate((s) => window.benchEditor.setText(s), text);
await page.waitForFunction(() => window.benchEditor.coloured(), null, { timeout: 600000 });
await frame();
console.log(`open ${Date.now() - t} ms`);
if (phase !== "open") {
  await page.waitForTimeout(500);
  await page.evaluate((w) => window.benchEditor.caretTo(w), phase === "key-top" || phase === "enter" ? "top" : "bottom");
  await page.waitForTimeout(500);
  await cdp.send("Profiler.start");
  if (process.env.TRACE) await cdp.send("Tracing.start", { categories: "devtools.timeline,blink", transferMode: "ReturnAsStream" });
  t = Date.now();
  for (let i = 0; i < (phase === "enter" ? 1 : 10); i++) {
    await page.keyboard.press(phase === "enter" ? "Enter" : "x");
    await frame();
  }
  console.log(`${phase} ${Date.now() - t} ms`);
}
if (process.env.TRACE && phase !== "open") {
  const done = new Promise((resolve) => cdp.once("Tracing.tracingComplete", resolve));
  await cdp.send("Tracing.end");
  const { stream } = await done;
  let data = "";
  for (;;) { const chunk = await cdp.send("IO.read", { handle: stream }); data += chunk.data; if (chunk.eof) break; }
  const events = JSON.parse(data).traceEvents ?? JSON.parse(data);
  const sums = new Map();
  for (const e of events) if (e.ph === "X" && e.dur) sums.set(e.name, (sums.get(e.name) ?? 0) + e.dur);
  for (const [k, us] of [...sums].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`trace ${(us / 1000).toFixed(1).padStart(9)} ms  ${k}`);
}
const { profile } = await cdp.send("Profiler.stop");
const self = new Map();
const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const dt = profile.timeDeltas;
const counts = new Map();
profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) ?? 0) + (dt[i] ?? 0)));
for (const [id, us] of counts) {
  const n = byId.get(id);
  const key = `${n.callFrame.functionName || "(anon)"} ${n.callFrame.url.split("/").pop()}:${n.callFrame.lineNumber}`;
  self.set(key, (self.get(key) ?? 0) + us);
}
const total = [...self.values()].reduce((a, b) => a + b, 0);
for (const [k, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30)) console.log(`${(us / 1000).toFixed(1).padStart(9)} ms ${(100 * us / total).toFixed(1).padStart(5)}%  ${k}`);
await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
