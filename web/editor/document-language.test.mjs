import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const language = await load("document-language.ts");
const { SyntaxScanCache } = await load("syntax-scan.ts");

const tab = (path, lightweightMode = false) => ({ id: "t", path, title: path ?? "Untitled", text: "", selectionStart: 0, selectionEnd: 0, scrollTop: 0, scrollLeft: 0, lightweightMode });

test("a tab's languages follow its file name, and light mode has none", () => {
  const cases = [
    // tab, colouring language, scan result present
    [tab("/a/b.js"), "javascript", true],
    [tab("/a/b.js", true), null, false],
    [null, null, false],
  ];
  for (const [t, colouring, scanned] of cases) {
    assert.equal(language.colouringLanguage(t), colouring, t?.path ?? "no tab");
    assert.equal(language.tabScan(new SyntaxScanCache(), t, "let a = (1;") !== null, scanned);
    assert.equal(language.lightMode(t), t?.lightweightMode === true);
  }
  assert.equal(language.tabExtension(tab(null)), null, "an untitled tab has no extension");
});

test("diagnostics mark the rows they touch", () => {
  const text = "one\ntwo\nthree";
  assert.deepEqual([...language.diagnosticRows(text, [{ start: 5, end: 9, className: "lsp-diagnostic" }])].sort(), [2, 3]);
  assert.equal(language.diagnosticRows(text, null).size, 0);
});
