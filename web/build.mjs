// Builds the front end into ../dist (or --outdir): the two pages, the main bundle and the
// style sheet, with content hashes in the asset names.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// `--outdir DIR` builds elsewhere (the native build embeds from its own copy).
const outIndex = process.argv.indexOf("--outdir");
const dist = outIndex > 0 ? path.resolve(process.argv[outIndex + 1]) : path.resolve(here, "..", "dist");

fs.rmSync(dist, { recursive: true, force: true });
fs.mkdirSync(path.join(dist, "assets"), { recursive: true });

const result = await esbuild.build({
  entryPoints: { main: path.join(here, "shell", "main.ts") },
  bundle: true,
  format: "esm",
  splitting: true,
  target: "es2022",
  minify: true,
  outdir: path.join(dist, "assets"),
  entryNames: "[name]-[hash]",
  chunkNames: "[name]-[hash]",
  assetNames: "[name]-[hash]",
  metafile: true,
  logLevel: "warning",
});

// Maps each entry to its hashed file names.
const outputs = {};
for (const [file, info] of Object.entries(result.metafile.outputs)) {
  if (!info.entryPoint) continue;
  const name = path.basename(file).split("-")[0];
  outputs[name] = { js: "/assets/" + path.basename(file), css: info.cssBundle ? "/assets/" + path.basename(info.cssBundle) : null };
}

function page(template) {
  let html = fs.readFileSync(path.join(here, "shell", template), "utf8");
  const main = outputs.main;
  html = html.replace("%MAIN_JS%", main.js).replace("%MAIN_CSS%", main.css ?? "");
  return html;
}

fs.writeFileSync(path.join(dist, "index.html"), page("index.html"));
fs.writeFileSync(path.join(dist, "tab-preview.html"), page("tab-preview.html"));
