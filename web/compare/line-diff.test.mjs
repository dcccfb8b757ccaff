import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const diff = await load("../compare/line-diff.ts");

const rowKinds = (rows) => rows.map((row) => `${row.kind}:${row.left.lineNumber ?? "-"}/${row.right.lineNumber ?? "-"}`);
const lines = (count, make) => Array.from({ length: count }, (_, index) => make(index)).join("\n");

test("rows and summary of small texts", () => {
  const cases = [
    // name, left, right, rows, [added, removed, changed]
    ["one change", "a\nb\nc", "a\nx\nc", ["equal:1/1", "change:2/2", "equal:3/3"], [0, 0, 1]],
    ["a tie deletes first", "a\nb", "b\na", ["delete:1/-", "equal:2/1", "insert:-/2"], [1, 1, 0]],
    ["equal texts", "a\nb\n", "a\nb\n", ["equal:1/1", "equal:2/2", "equal:3/3"], [0, 0, 0]],
    ["empty right text", "a\nb", "", ["change:1/1", "delete:2/-"], [0, 1, 1]],
    ["empty first line against empty right", "\nb", "", ["equal:1/1", "delete:2/-"], [0, 1, 0]],
    ["a final line feed adds a line", "a", "a\n", ["equal:1/1", "insert:-/2"], [1, 0, 0]],
    ["inserts before deletes stay unpaired", "a\nx\nc", "a\ny\nx2\nc", ["equal:1/1", "change:2/2", "insert:-/3", "equal:3/4"], [1, 0, 1]],
    ["more deletes than inserts", "p\nq\nr\ns", "p\nz\ns", ["equal:1/1", "change:2/2", "delete:3/-", "equal:4/3"], [0, 1, 1]],
  ];
  for (const [name, left, right, rows, [added, removed, changed]] of cases) {
    const built = diff.buildCompareRows(left, right);
    assert.deepEqual(rowKinds(built.rows), rows, name);
    assert.deepEqual(built.summary, { added, removed, changed }, name);
  }
});

test("an insert run before a delete run is not paired", () => {
  const op = (type, text, leftLine, rightLine) => ({ type, text, leftLine, rightLine });
  const built = diff.compareRowsOf([
    op("insert", "i1", null, 1),
    op("insert", "i2", null, 2),
    op("delete", "d1", 1, null),
    op("insert", "i3", null, 3),
  ]);
  // The inserts stand alone; the delete starts a group of its own with the last insert.
  assert.deepEqual(rowKinds(built.rows), ["insert:-/1", "insert:-/2", "change:1/3"]);
  assert.deepEqual(built.summary, { added: 2, removed: 0, changed: 1 });
});

test("line operations carry their texts and 1-based numbers", () => {
  assert.deepEqual(diff.diffLines("a\nb", "b\na"), [
    { type: "delete", text: "a", leftLine: 1, rightLine: null },
    { type: "equal", text: "b", leftLine: 2, rightLine: 1 },
    { type: "insert", text: "a", leftLine: null, rightLine: 2 },
  ]);
  assert.deepEqual(diff.diffLines("", ""), [{ type: "equal", text: "", leftLine: 1, rightLine: 1 }]);
});

test("6,000,000 cells still build the table; one line more pairs by index", () => {
  // 1,999 left lines and 2,999 right lines: 2,000 x 3,000 cells.
  const left = lines(1999, (i) => `line ${i}`);
  const right = ["new top", ...left.split("\n"), ...Array.from({ length: 999 }, (_, i) => `tail ${i}`)].join("\n");
  const table = diff.buildCompareRows(left, right);
  assert.deepEqual(table.summary, { added: 1000, removed: 0, changed: 0 });
  assert.equal(table.rows[0].kind, "insert");
  assert.equal(table.rows[1].kind, "equal");

  const byIndex = diff.buildCompareRows(left + "\nextra", right);
  // 2,001 x 3,000 cells: every line after the inserted top is off by one.
  assert.equal(byIndex.summary.changed, 2000);
  assert.equal(byIndex.summary.added, 999);
  assert.equal(byIndex.rows[0].kind, "change");
});

test("3,000 lines each pair by index: a line inserted near the top changes the rest", () => {
  const left = lines(3000, (i) => `row ${i}`);
  const right = ["inserted", ...left.split("\n").slice(0, 2999)].join("\n");
  const { rows, summary } = diff.buildCompareRows(left, right);
  assert.equal(rows.length, 3000);
  assert.deepEqual(summary, { added: 0, removed: 0, changed: 3000 });
});

test("2,448 lines with a final line feed pair by index", () => {
  // 2,447 line feeds and a final one: 2,449 lines, (2,450)^2 > 6,000,000.
  const text = lines(2448, (i) => `l${i}`) + "\n";
  const { rows, summary } = diff.buildCompareRows(text, "x\n" + text);
  assert.equal(rows[1].kind, "change");
  assert.ok(summary.changed > 2000);
  // Without the final line feed the table is built: one insert only.
  const bare = lines(2448, (i) => `l${i}`);
  assert.deepEqual(diff.buildCompareRows(bare, "x\n" + bare.split("\n").slice(0, 2447).join("\n")).summary, { added: 1, removed: 1, changed: 0 });
});

test("pane HTML escapes the five characters and marks empty lines", () => {
  const { rows } = diff.buildCompareRows(`<img src=x onerror=alert(1)>\n&'"`, "\n&'\"");
  const left = diff.paneHtml(rows, "left");
  const right = diff.paneHtml(rows, "right");
  assert.equal(
    left,
    '<div class="diff-line diff-change"><span class="diff-line-number">1</span><code>&lt;img src=x onerror=alert(1)&gt;</code></div>' +
      '<div class="diff-line diff-equal"><span class="diff-line-number">2</span><code>&amp;&#39;&quot;</code></div>',
  );
  assert.ok(right.startsWith('<div class="diff-line diff-change"><span class="diff-line-number">1</span><code>\u00a0</code></div>'));
  const deleted = diff.paneHtml(diff.buildCompareRows("a\nb", "a").rows, "right");
  assert.ok(deleted.endsWith('<div class="diff-line diff-empty"><span class="diff-line-number"></span><code>\u00a0</code></div>'));
});
