// Builds the front end into ../dist (or --outdir DIR): the two pages, the main
// bundle with its style sheet, the markdown bundle (loaded by the page on first
// use) with its style sheet and the KaTeX fonts, the tab-preview script and the
// icon, with content hashes in the asset names.
import * as esbuild from "esbuild";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
// `--outdir DIR` builds elsewhere (the native build embeds from its own copy).
const outIndex = process.argv.indexOf("--outdir");
const dist = outIndex > 0 ? path.resolve(process.argv[outIndex + 1]) : path.resolve(here, "..", "dist");
const assets = path.join(dist, "assets");

fs.rmSync(dist, { recursive: true, force: true });
fs.mkdirSync(assets, { recursive: true });

const common = {
  bundle: true,
  format: "esm",
  target: "es2022",
  minify: true,
  outdir: assets,
  entryNames: "[name]-[hash]",
  assetNames: "[name]-[hash]",
  metafile: true,
  logLevel: "warning",
  legalComments: "none",
};

/// The public path of the built output of one entry (its script and style sheet).
function outputsOf(result) {
  const found = {};
  for (const [file, info] of Object.entries(result.metafile.outputs)) {
    if (!info.entryPoint) continue;
    const name = path.basename(file).replace(/-[^-]+\.js$/, "");
    found[name] = {
      js: "/assets/" + path.basename(file),
      css: info.cssBundle ? "/assets/" + path.basename(info.cssBundle) : null,
    };
  }
  return found;
}

// The markdown renderer first: the main bundle names its files.
const markdown = outputsOf(
  await esbuild.build({
    ...common,
    entryPoints: { "markdown-preview": path.join(here, "markdown", "bundle.ts") },
    loader: { ".woff2": "file", ".woff": "file", ".ttf": "file" },
  }),
)["markdown-preview"];

const pages = outputsOf(
  await esbuild.build({
    ...common,
    entryPoints: {
      main: path.join(here, "shell", "main.ts"),
      "tab-preview": path.join(here, "shell", "tab-preview.ts"),
    },
    // The markdown bundle is fetched by the page itself on first use.
    external: ["/assets/*"],
    define: {
      __MARKDOWN_MODULE_URL__: JSON.stringify(markdown.js),
      __MARKDOWN_STYLE_URL__: JSON.stringify(markdown.css ?? ""),
    },
  }),
);

function page(template, entry) {
  const html = fs.readFileSync(path.join(here, "shell", template), "utf8");
  return html.replaceAll("%SCRIPT%", entry.js).replaceAll("%STYLE%", entry.css ?? "");
}

fs.writeFileSync(path.join(dist, "index.html"), page("index.html", pages.main));
fs.writeFileSync(path.join(dist, "tab-preview.html"), page("tab-preview.html", pages["tab-preview"]));
fs.copyFileSync(path.join(here, "..", "icons", "32x32.png"), path.join(dist, "favicon.png"));
