// The benchmark's pages (the page's editor, CodeMirror 6, a bare text area)
// built for a browser, the timing helpers they get, and percentiles.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

export async function buildPage(entry, folder) {
  fs.mkdirSync(folder, { recursive: true });
  await esbuild.build({
    entryPoints: { page: path.join(here, entry) },
    bundle: true,
    format: "esm",
    target: "es2022",
    // BENCH_UNMINIFIED=1 keeps the names, for stacks read while finding costs.
    minify: !process.env.BENCH_UNMINIFIED,
    outdir: folder,
    logLevel: "error",
    nodePaths: [path.join(here, "node_modules"), path.join(here, "..", "..", "web", "node_modules")],
  });
  const css = fs.existsSync(path.join(folder, "page.css")) ? '<link rel="stylesheet" href="/page.css">' : "";
  fs.writeFileSync(path.join(folder, "index.html"), `<!doctype html><html><head><meta charset="UTF-8">${css}<script type="module" src="/page.js"></script></head><body></body></html>`);
}

export const PAGE_HELPERS = () => {
  window.benchFrameAfter = () =>
    new Promise((resolve) =>
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(0);
      }),
    );
  window.benchLatencies = [];
  window.benchKeyTimes = [];
  window.benchPastes = [];
  // The clipboard's text arrives in a task of its own after the key: a paste is timed from its event.
  window.addEventListener(
    "paste",
    () => {
      const start = performance.now();
      window.benchFrameAfter().then((end) => window.benchPastes.push(end - start));
    },
    true,
  );
  window.addEventListener(
    "keydown",
    () => {
      const start = performance.now();
      window.benchFrameAfter().then((end) => {
        window.benchLatencies.push(end - start);
        window.benchKeyTimes.push({ start, end });
      });
    },
    true,
  );
};

export function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

