import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const d = await load("../language-tools/diagnostics.ts");

const diag = (fields) => ({ startLine: 0, startCharacter: 0, endLine: 0, endCharacter: 1, severity: 1, code: null, message: "bad", source: "s", ...fields });

test("offsetOfPosition: lines, clamping and run-on characters", () => {
  const text = "ab\ncde\nf";
  const cases = [
    [0, 0, 0], [0, 2, 2], [1, 0, 3], [1, 3, 6], [2, 1, 8],
    [1, 5, 8], // past the line's end runs into the next line
    [1, -4, 3], [3, 0, 8], [9, 2, 8], [2, 99, 8],
  ];
  for (const [line, character, offset] of cases) assert.equal(d.offsetOfPosition(text, line, character), offset, `${line}:${character}`);
});

test("keepDiagnostic: severity, dropped messages and the css codes", () => {
  const cases = [
    [{}, "cpp", true],
    [{ severity: null }, "cpp", true],
    [{ severity: 2 }, "cpp", false],
    [{ severity: 4 }, "cpp", false],
    [{ message: "Undefined variable '$x'" }, "php", false],
    [{ message: "undefined function foo" }, "php", false],
    [{ message: "Undefined variables here" }, "php", true],
    [{ message: "undefined: fmt.Foo" }, "go", false],
    [{ message: "Use of undeclared identifier 'y'" }, "cpp", false],
    [{ message: "x cannot be resolved" }, "java", false],
    [{ message: "'z' is undefined" }, "typescript", false],
    [{ message: "undefined global `print2`" }, "lua", false],
    [{ message: "Expected ';' after expression" }, "cpp", true],
    [{ source: "css", code: "css-lcurlyexpected" }, "web", false],
    [{ source: "css", code: "css-ruleorselectorexpected" }, "web", false],
    [{ source: "css", code: "css-lcurlyexpected" }, "php", true],
    [{ source: "css", code: "css-semicolonexpected" }, "web", true],
  ];
  for (const [fields, tool, kept] of cases) assert.equal(d.keepDiagnostic(diag(fields), tool), kept, JSON.stringify(fields));
});

test("diagnosticRange: empty ranges mark one character, none at the very end", () => {
  const text = "abc\nde";
  assert.deepEqual(
    d.diagnosticRange(text, diag({ startLine: 1, startCharacter: 0, endLine: 1, endCharacter: 0 })),
    { start: 4, end: 5, className: "lsp-diagnostic lsp-diagnostic-error", severity: 1, message: "bad", source: "s" },
  );
  const atEnd = d.diagnosticRange(text, diag({ startLine: 1, startCharacter: 2, endLine: 1, endCharacter: 2, severity: null }));
  assert.deepEqual([atEnd.start, atEnd.end, atEnd.className], [6, 6, "lsp-diagnostic"]);
  const backwards = d.diagnosticRange(text, diag({ startLine: 0, startCharacter: 2, endLine: 0, endCharacter: 1 }));
  assert.deepEqual([backwards.start, backwards.end], [2, 3]);
  // The end of text still counts its row.
  assert.deepEqual(d.diagnosticRows(text, [atEnd]), [2]);
});

test("diagnosticRows and the status count", () => {
  const text = Array.from({ length: 20 }, (_, i) => `row ${i + 1}`).join("\n");
  const start = (row) => text.split("\n").slice(0, row - 1).join("\n").length + (row > 1 ? 1 : 0);
  const ranges = [{ start: start(17) }, { start: start(3) }, { start: start(3) + 2 }];
  assert.deepEqual(d.diagnosticRows(text, ranges), [3, 17]);
  assert.deepEqual(d.syntaxStatus([3, 17]), { status: "error", rows: "3 / 17" });
  assert.deepEqual(d.syntaxStatus([]), { status: "success", rows: "" });
  assert.equal(d.syntaxStatus(null), null);
});

test("buildDiagnosticRanges filters, removes duplicates and sorts", () => {
  const text = "int a\nint b\nint c\n";
  const list = [
    diag({ startLine: 2, startCharacter: 0, endLine: 2, endCharacter: 3, message: "late" }),
    diag({ startLine: 0, startCharacter: 4, endLine: 0, endCharacter: 5, message: "first" }),
    diag({ startLine: 0, startCharacter: 4, endLine: 0, endCharacter: 5, message: "duplicate" }),
    diag({ startLine: 1, startCharacter: 0, endLine: 1, endCharacter: 1, severity: 2 }),
    diag({ startLine: 1, message: "use of undeclared identifier 'b'" }),
  ];
  const ranges = d.buildDiagnosticRanges(text, "cpp", "/a/x.c", list);
  assert.deepEqual(ranges.map((r) => [r.start, r.end, r.message]), [[4, 5, "first"], [12, 15, "late"]]);
});

test("the PHP missing-semicolon hint", () => {
  const rows = Array.from({ length: 11 }, () => "$a = 1;");
  rows[8] = "$b = foo";
  rows[9] = "   ";
  rows[10] = "$c = 2;";
  const text = rows.join("\n");
  const expected = diag({ startLine: 10, startCharacter: 0, endLine: 10, endCharacter: 1, message: "Expected ';'." });
  const ranges = d.buildDiagnosticRanges(text, "php", "/a/x.php", [expected]);
  const rowStart = (r) => rows.slice(0, r).join("\n").length + 1;
  assert.deepEqual(ranges.map((r) => [r.start, r.end, r.message]), [
    [rowStart(8) + 7, rowStart(8) + 8, "Missing semicolon at the end of this line."],
    [rowStart(10), rowStart(10) + 1, "Expected ';'."],
  ]);
  // No hint: the row above is complete, a diagnostic starts on it, the first row, other tools, another message.
  const none = [
    [["$a = 1;", "$b"], { startLine: 1, message: "expected ';'" }, "php"],
    [["$a = 1 {", "$b"], { startLine: 1, message: "Expected ';'" }, "php"],
    [["// note", "$b"], { startLine: 1, message: "Expected ';'" }, "php"],
    [["<?php $a ?>", "$b"], { startLine: 1, message: "Expected ';'" }, "php"],
    [["$a", "$b"], { startLine: 0, message: "Expected ';'" }, "php"],
    [["$a", "$b"], { startLine: 1, message: "Expected ';' here" }, "php"],
    [["$a", "$b"], { startLine: 1, message: "Expected ';'" }, "cpp"],
  ];
  for (const [lines, fields, tool] of none) {
    assert.equal(d.buildDiagnosticRanges(lines.join("\n"), tool, "/a/x.php", [diag({ endLine: fields.startLine, ...fields })]).length, 1, JSON.stringify(lines));
  }
  const taken = [diag({ startLine: 1, message: "Expected ';'" }), diag({ startLine: 0, startCharacter: 0, message: "other" })];
  assert.equal(d.buildDiagnosticRanges("$a\n$b", "php", "/a/x.php", taken).length, 2);
  assert.equal(d.missingSemicolonHint("$a\n$b", diag({ startLine: 1, message: "Expected ';'" }), new Set([1]), true).message, "行末に ; が必要です。");
});

test("cssValueChecks", () => {
  const messages = (text) => d.cssValueChecks(text).map((r) => [text.slice(r.start, r.end), r.message]);
  const cases = [
    ["a { width: 10; }", [["10", "Length value needs a unit."]]],
    ["a { width: 0; }", []],
    ["a { width: 10px; }", []],
    ["a { margin: 0 4 2px -3; }", [["4", "Length value needs a unit."], ["-3", "Length value needs a unit."]]],
    ["a { line-height: 10; }", []],
    ["a { color: #12; }", [["#12", "Invalid color code."]]],
    ["a { color: #123; background: #11223344; }", []],
    ["a { background: url(#frag); }", []],
    ["a { color: rgb(1, , 3); }", [["rgb(1, ,", "Color function has an empty value."]]],
    ["a { color: hsla(1, 2,); }", [["hsla(1, 2,)", "Color function has an empty value."]]],
    ["a { color: rgb(1, 2, 3); }", []],
    ["a { width: calc(100% - ); }", [["calc(100% - )", "calc() is missing a value."]]],
    ["a { width: calc(100% - 2px); }", []],
    ["a:hover { color: red; }", []],
    ["color: #zz;", [["#zz", "Invalid color code."]]],
  ];
  for (const [text, expected] of cases) assert.deepEqual(messages(text), expected, text);
  const [range] = d.cssValueChecks("a {\n  width: 5;\n}");
  assert.deepEqual([range.start, range.end, range.className, range.source], [13, 14, "lsp-diagnostic lsp-diagnostic-error", "css"]);
  // Only web css files get the checks.
  assert.equal(d.buildDiagnosticRanges("a { width: 5; }", "web", "/a/x.scss", []).length, 1);
  assert.equal(d.buildDiagnosticRanges("a { width: 5; }", "web", "/a/x.html", []).length, 0);
});

test("blankPhpBlocks keeps every length and row", () => {
  const block = "<?php echo 1 ?>"; // 15 characters
  const text = `<p>${block}<b>x</b></p>`;
  const blanked = d.blankPhpBlocks("/a/x.html", text);
  assert.equal(blanked, `<p>null${" ".repeat(block.length - 4)}<b>x</b></p>`);
  const sixteen = "<?php echo 12 ?>";
  assert.equal(d.blankPhpBlocks("/a/x.htm", sixteen), "null" + " ".repeat(12));
  const multi = "<?=\n\n  $x\n?> tail";
  assert.equal(d.blankPhpBlocks("/a/x.HTML", multi), "nul\n\n    \n   tail");
  assert.equal(d.blankPhpBlocks("/a/x.html", "a <? b"), "a <? b");
  assert.equal(d.blankPhpBlocks("/a/x.php", sixteen), sixteen);
  assert.equal(d.blankPhpBlocks("/a/x.html", "<?PHP a ?><?x?>"), "null      null ");
});

test("the button's action", () => {
  const tab = (fields) => ({ path: "/a/x.c", title: "x.c", text: "int x;", lightweightMode: false, ...fields });
  const enabled = () => "enabled";
  const cases = [
    [null, enabled, "unavailable", null],
    [tab({ path: null, title: "Untitled" }), enabled, "unavailable", null],
    [tab({ path: "/a/x.txt" }), enabled, "unavailable", null],
    [tab({}), enabled, "run", "cpp"],
    [tab({ path: "/a/x.hh" }), () => "installed", "open-tools", "cpp"],
    [tab({ lightweightMode: true }), enabled, "open-tools", "cpp"],
    [tab({ path: null, title: "x.c" }), enabled, "open-tools", "cpp"],
    [tab({ text: "x".repeat(524288) }), enabled, "run", "cpp"],
    [tab({ text: "x".repeat(524289) }), enabled, "open-tools", "cpp"],
  ];
  for (const [t, state, action, tool] of cases) assert.deepEqual(d.syntaxAction(t, state), { action, tool }, JSON.stringify(t && { ...t, text: t.text.length }));
});

test("parseDiagnostics keeps records of the reply's shape", () => {
  const good = diag({ code: "7" });
  assert.deepEqual(d.parseDiagnostics([good, { message: "no range" }, null, { ...good, startLine: -1 }]), [good]);
  assert.deepEqual(d.parseDiagnostics([{ ...good, severity: null, code: null, source: null }])[0].severity, null);
  assert.throws(() => d.parseDiagnostics({}));
});
