// Builds the editor's test page (the real editor with a stand-in tab list)
// into a folder: index.html, page.js and page.css.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

export async function buildEditorPage(outFolder, { minify = true } = {}) {
  fs.mkdirSync(outFolder, { recursive: true });
  await esbuild.build({
    entryPoints: { page: path.join(here, "page.ts") },
    bundle: true,
    format: "esm",
    target: "es2022",
    minify,
    outdir: outFolder,
    logLevel: "error",
  });
  fs.writeFileSync(
    path.join(outFolder, "index.html"),
    '<!doctype html><html lang="en"><head><meta charset="UTF-8"><title>Editor test page</title>' +
      '<link rel="stylesheet" href="/page.css"><script type="module" src="/page.js"></script></head><body></body></html>',
  );
  return outFolder;
}
