// Builds a TypeScript module of the editor (with what it imports) into a
// temporary ES module and imports it, so node's test runner can test the
// real sources without a TypeScript loader.
import * as esbuild from "esbuild";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const editorFolder = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const outFolder = fs.mkdtempSync(path.join(os.tmpdir(), "pavix-editor-test-"));
process.on("exit", () => fs.rmSync(outFolder, { recursive: true, force: true }));

/// Imports web/editor/<relative> built for node.
export async function load(relative) {
  const entry = path.join(editorFolder, relative);
  const outfile = path.join(outFolder, relative.replace(/[\\/]/g, "_").replace(/\.ts$/, ".mjs"));
  await esbuild.build({
    entryPoints: [entry],
    bundle: true,
    format: "esm",
    platform: "node",
    target: "node20",
    outfile,
    logLevel: "silent",
  });
  return import(pathToFileURL(outfile).href);
}
