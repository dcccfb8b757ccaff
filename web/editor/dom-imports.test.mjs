// The parts in dom/ reach each other only through the interfaces module:
// a part that imports another part fails here.
import test from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const domFolder = path.join(path.dirname(fileURLToPath(import.meta.url)), "dom");

/// What any part may import from dom/: the interfaces and the stateless helpers.
const SHARED = new Set(["parts.ts", "elements.ts", "row-list.ts", "metrics.ts", "boundaries.ts"]);

/// The dom/ files a source imports (type-only imports included).
function domImports(source) {
  const found = [];
  for (const match of source.matchAll(/^\s*(?:import|export)\b[^;]*?\bfrom\s+"\.\/([^"]+)"/gms)) found.push(match[1]);
  for (const match of source.matchAll(/\bimport\(\s*"\.\/([^"]+)"\s*\)/g)) found.push(match[1]);
  return found;
}

function violations(files) {
  const wrong = [];
  for (const [name, source] of files) {
    if (SHARED.has(name)) continue;
    for (const target of domImports(source)) if (!SHARED.has(target)) wrong.push(`${name} imports ${target}`);
  }
  return wrong;
}

test("the check finds a part importing another, in every form of import", () => {
  const files = [
    ["render.ts", 'import type { EditorParts } from "./parts.ts";\nimport { rowsOf } from "./row-list.ts";'],
    ["input.ts", 'import type { Edits } from "./edits.ts";\nimport {\n  TextSurface,\n} from "./surface.ts";'],
    ["views.ts", 'export { Minimap } from "./minimap.ts";\nconst later = import("./pointer.ts");'],
  ];
  assert.deepEqual(violations(files), ["input.ts imports edits.ts", "input.ts imports surface.ts", "views.ts imports minimap.ts", "views.ts imports pointer.ts"]);
});

test("no part in dom/ imports another part", () => {
  const files = fs.readdirSync(domFolder).filter((name) => name.endsWith(".ts")).map((name) => [name, fs.readFileSync(path.join(domFolder, name), "utf8")]);
  assert.ok(files.length > SHARED.size, "the parts are found");
  assert.deepEqual(violations(files), []);
});
