import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const html = await load("row-html.ts");
const colouring = await load("colouring.ts");
const { syntaxScan, syntaxBoundaries } = await load("syntax-scan.ts");

const ALLOWED = /^<span class="[a-z0-9_ -]+"( style="[^"<>]*")?>$|^<\/span>$/;

// Checks the markup is made only of our spans and gives back the row's text.
function textOf(markup) {
  for (const tag of markup.match(/<[^>]*>/g) ?? []) assert.match(tag, ALLOWED, `unexpected markup ${tag}`);
  return markup
    .replace(/<[^>]*>/g, "")
    .replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, "&");
}

test("rows keep their text, escaped, with whitespace and trailing marks", () => {
  const cases = [
    ["", []],
    ['<img src=x onerror="alert(1)"> & \'', []],
    ["code();   ", [{ start: 7, end: 10, className: "x" }]],
    ["\tindent  two", []],
  ];
  for (const [row, decorations] of cases) {
    const markup = html.buildRowHtml(row, 0, decorations, row ? [{ text: row, tokens: [] }] : []);
    assert.equal(textOf(markup), row || " ", JSON.stringify(row));
  }
  const trailing = html.buildRowHtml("a  ", 0, [], [{ text: "a  ", tokens: [] }]);
  assert.match(trailing, /<span class="empty-whitespace"><span class="whitespace-marker whitespace-spaces">  <\/span><\/span>$/);
  const blank = html.buildRowHtml("\t", 0, [], [{ text: "\t", tokens: [] }]);
  assert.equal(blank, '<span class="empty-whitespace"><span class="whitespace-marker whitespace-tab">\t</span></span>');
});

test("decorations are cut to the row; insertions only within it; styles are checked", () => {
  const row = "abcdef";
  const decorations = [
    { start: 8, end: 12, className: "lsp-diagnostic" }, // starts before the row (row starts at 10)
    { start: 14, end: 30, className: "match-occurrence" },
    { start: 10, end: 10, className: "multi-caret", insertHtml: '<span class="multi-caret"></span>' },
    { start: 17, end: 17, className: "multi-caret", insertHtml: '<span class="multi-caret"></span>' },
    { start: 11, end: 12, className: "color-code", style: { "--swatch": "red;}</style><b>" } },
    { start: 12, end: 13, className: "color-code", style: { "--swatch": "#ABCDEF" } },
  ];
  const markup = html.buildRowHtml(row, 10, decorations, [{ text: row, tokens: [] }]);
  assert.match(markup, /^<span class="multi-caret"><\/span><span class="lsp-diagnostic">a<span class="color-code">b<\/span><\/span>/, "an unsafe style value is dropped");
  assert.equal((markup.match(/multi-caret/g) ?? []).length, 1, "the insertion past the row's end is not kept");
  assert.match(markup, /<span class="color-code" style="--swatch: #ABCDEF">c<\/span>/);
  assert.match(markup, /<span class="match-occurrence">ef<\/span>$/);
  assert.ok(!markup.includes("<b>"));
});

// The classes around each character of a row's markup.
function classesPerCharacter(markup) {
  const result = [];
  const stack = [];
  for (const piece of markup.match(/<[^>]*>|&[a-z0-9#]+;|[^<&]/g) ?? []) {
    if (piece.startsWith("</")) stack.pop();
    else if (piece.startsWith("<")) stack.push(/class="([^"]*)"/.exec(piece)[1]);
    else result.push(new Set(stack.flatMap((c) => c.split(" "))));
  }
  return result;
}

test("every character sits inside exactly the marks that cover it, on a long row with many overlapping marks", () => {
  let seed = 11;
  const random = (n) => ((seed = (seed * 1103515245 + 12345) % 2147483648) % n);
  const row = Array.from({ length: html.ROW_DETAIL_LIMIT }, (_, i) => "ab c\td"[i % 7]).join("");
  const decorations = [];
  for (let i = 0; i < 400; i++) {
    const start = random(row.length);
    decorations.push({ start, end: start + 1 + random(40), className: `m${i % 5}` });
  }
  const half = Math.floor(row.length / 2);
  const segments = [{ text: row.slice(0, half), tokens: [{ className: "hljs-keyword" }] }, { text: row.slice(half), tokens: [] }];
  const perCharacter = classesPerCharacter(html.buildRowHtml(row, 0, decorations, segments));
  assert.equal(perCharacter.length, row.length);
  for (let i = 0; i < row.length; i++) {
    const expected = new Set(decorations.filter((d) => d.start <= i && i < Math.min(d.end, row.length)).map((d) => d.className));
    const found = new Set([...perCharacter[i]].filter((c) => /^m\d$/.test(c)));
    assert.deepEqual(found, expected, `character ${i}`);
    assert.equal(perCharacter[i].has("hljs-keyword"), i < half, `token at ${i}`);
  }
});

test("indent guides: blank rows take their neighbours' width", () => {
  const rows = ["        a", "   ", "        b", "    c", "  "];
  assert.deepEqual(html.guideWidths(rows), [8, 8, 8, 4, 4]);
  assert.equal(html.guideWidthAt((r) => rows[r - 1] ?? null, 2), 8);
  assert.equal(html.guideWidthAt((r) => rows[r - 1] ?? null, 5), 4, "the last blank row takes the row above");
  assert.equal(html.indentWidth(" \tx"), 4);
  assert.equal(html.indentGuideHtml(3, 36), "", "less than one level draws nothing");
  assert.match(html.indentGuideHtml(8, 36.0004), /--indent-guide-step: 36\.000px; width: 72\.001px/);
});

test("colouring never turns document text into markup", () => {
  const cases = [
    ["a.js", 'const s = "<script>alert(1)</script>"; // <b>', "javascript"],
    ["a.php", "echo '<?php ?>'; $x = \"</span>\";", "php"],
    ["a.html", "<div title='\"&amp;'>x</div>", "xml"],
  ];
  for (const [, row, language] of cases) {
    const scan = syntaxScan(row, language);
    const segments = colouring.colourRow(row, 0, { language, scan });
    assert.equal(textOf(html.buildRowHtml(row, 0, syntaxBoundaries(scan), segments)), row, row);
  }
});

test("a PHP template colours rows inside a block as PHP, cutting the added opener on text", () => {
  const text = "<html>\n<?php\n$name = \"<b>\";\necho $name;\n?>\n<p>hi</p>";
  const scan = syntaxScan(text, "php");
  assert.equal(scan.template, true);
  const rowStart = text.indexOf("$name");
  const row = text.slice(rowStart, text.indexOf("\n", rowStart));
  const segments = colouring.colourRow(row, rowStart, { language: "php", scan });
  assert.equal(segments.map((s) => s.text).join(""), row);
  assert.ok(segments.some((s) => s.tokens.some((t) => t.className === "hljs-variable")), "coloured as PHP code");
  const htmlRow = colouring.colourRow("<p>hi</p>", text.lastIndexOf("<p>"), { language: "php", scan });
  assert.ok(htmlRow.some((s) => s.tokens.some((t) => t.className === "hljs-tag")));
});

test("rows inside a script element are coloured as JavaScript; unknown languages stay plain", () => {
  const text = "<script>\nconst x = 1;\n</script>";
  const scan = syntaxScan(text, "xml");
  const segments = colouring.colourRow("const x = 1;", 9, { language: "xml", scan });
  assert.ok(segments.some((s) => s.tokens.some((t) => t.className === "hljs-keyword")));
  assert.deepEqual(colouring.colourRow("void main() {}", 0, { language: "dart", scan: null }), [{ text: "void main() {}", tokens: [] }]);
});

test("a row past the detail limit is coloured and marked up to the limit and plain after it", () => {
  const unit = "var a = [1, 2]; ";
  const row = unit.repeat(Math.ceil((html.ROW_DETAIL_LIMIT * 3) / unit.length)) + "end  ";
  const segments = colouring.colourRow(row, 0, { language: "javascript", scan: null });
  assert.equal(segments.map((s) => s.text).join(""), row, "the segments keep the whole row");
  assert.ok(segments.at(-1).tokens.length === 0 && segments.at(-1).text.length > html.ROW_DETAIL_LIMIT, "the tail is one plain segment");
  const marks = [
    { start: 5, end: 9, className: "unmatched-pair" },
    { start: html.ROW_DETAIL_LIMIT - 2, end: html.ROW_DETAIL_LIMIT + 50, className: "lsp-diagnostic" },
    { start: html.ROW_DETAIL_LIMIT * 2, end: html.ROW_DETAIL_LIMIT * 2 + 3, className: "match-occurrence" },
  ];
  const markup = html.buildRowHtml(row, 0, marks, segments);
  assert.equal(textOf(markup), row);
  const lastTag = markup.lastIndexOf(">");
  assert.equal(textOf(markup.slice(0, lastTag + 1)).length, html.ROW_DETAIL_LIMIT, "no markup past the limit");
  assert.ok(!markup.includes("match-occurrence"), "marks past the limit are not drawn");
  assert.ok(!markup.includes("empty-whitespace"), "the trailing spaces past the limit are plain");
  assert.ok(markup.includes("hljs-keyword") && markup.includes("lsp-diagnostic"));
});
