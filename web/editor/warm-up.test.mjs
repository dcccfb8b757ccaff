import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const { warmUpRowPainting } = await load("warm-up.ts");

test("the warm-up paints every row of its sample through the colouring, the scan and the row markup", () => {
  const rows = warmUpRowPainting();
  assert.equal(rows.length, 12);
  const all = rows.join("\n");
  for (const token of ["hljs-keyword", "hljs-string", "hljs-number", "hljs-comment", "hljs-title", "hljs-subst"]) assert.match(all, new RegExp(token), token);
  // The block comment's second row gets its colour from the syntax scan, not the row alone.
  assert.match(rows[1], /multiline-comment/);
  assert.match(rows[7], /indent-guide/);
  // Run again, it gives the same rows (the colouring's cache holds the sample).
  assert.deepEqual(warmUpRowPainting(), rows);
});
