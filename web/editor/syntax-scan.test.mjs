import test from "node:test";
import assert from "node:assert/strict";
import { load } from "./testing/load.mjs";

const scan = await load("syntax-scan.ts");
const { scanText } = await load("comment-scan.ts");
const { extensionOf, scanningLanguageFor, colouringLanguageFor } = await load("language.ts");

const languageOf = (name) => scanningLanguageFor(extensionOf(name));
const commentTexts = (text, name) => scanText(text, languageOf(name)).comments.map((r) => text.slice(r.start, r.end));
const unmatchedTexts = (text, name) =>
  scan.findUnmatched(text, languageOf(name), scanText(text, languageOf(name)).comments.concat(scanText(text, languageOf(name)).regexes).sort((a, b) => a.start - b.start)).map((r) => `${r.start}:${text[r.start]}`);

test("file names give the language", () => {
  const cases = [
    ["/home/u/.gitignore", "gitignore", "ignore", "plaintext"],
    ["C:\\src\\Main.RS", "rs", "rust", "rust"],
    ["notes", null, null, null],
    ["a.toml", "toml", "toml", "ini"],
    ["x.tar.gz", "gz", null, null],
  ];
  for (const [name, extension, scanning, colouring] of cases) {
    assert.equal(extensionOf(name), extension, name);
    assert.equal(scanningLanguageFor(extension), scanning, name);
    assert.equal(colouringLanguageFor(extension), colouring, name);
  }
});

test("comment scanning per language", () => {
  const nested = "a /* x /* y */ z */ b";
  const cases = [
    [nested, "a.rs", ["/* x /* y */ z */"]],
    [nested, "a.c", ["/* x /* y */"]],
    ["x\n--[==[ one\ntwo ]] still\nthree ]==] y", "a.lua", ["--[==[ one\ntwo ]] still\nthree ]==]"]],
    ["var s = '// no'; // yes\n", "a.dart", ["// yes"]],
    ["s = \"a # b\" # c", "a.py", ["# c"]],
    ["=begin\ndoc\n=end\ncode # c", "a.rb", ["=begin\ndoc\n=end", "# c"]],
    ["@REM note\necho hi :: tail", "a.bat", ["@REM note", ":: tail"]],
    ["x = a / b; // c\ny = /[/]]/g; // d", "a.js", ["// c", "// d"]],
    ["<p>'</p><!-- c --><script>// js\n</script><style>/* s */</style>", "a.html", ["<!-- c -->", "// js", "/* s */"]],
    ["<?php\n// php\n?>\n<!-- html -->", "a.php", ["// php", "<!-- html -->"]],
    ["---\n// front\n---\n<!-- body -->", "a.astro", ["// front", "<!-- body -->"]],
    ["/* open\nforever", "a.css", ["/* open\nforever"]],
    ["Don't <!-- hidden --> stop", "a.md", ["<!-- hidden -->"]],
  ];
  for (const [text, name, expected] of cases) assert.deepEqual(commentTexts(text, name), expected, `${name}: ${JSON.stringify(text)}`);
});

test("unmatched brackets and quotes", () => {
  const cases = [
    ["a ) b \" c", "a.txt", ["2:)"]],
    ["f(x]", "a.dart", ["3:]", "1:("].sort()],
    ["let r = /[/(]/; f(r)", "a.js", []],
    ["s = \"open", "a.py", ["4:\""]],
    ["x = （a", "a.c", ["4:（"]],
    ["// (\n/* [ */ ok", "a.js", []],
  ];
  for (const [text, name, expected] of cases) assert.deepEqual(unmatchedTexts(text, name).sort(), expected, `${name}: ${JSON.stringify(text)}`);
});

test("typing inside a block comment shifts the scan; typing a delimiter rescans", () => {
  const before = "a\n/* one\ntwo three\nfour */\nb";
  const at = before.indexOf("three");
  const scans = new scan.SyntaxScanCache();
  const first = scans.scan(before, "javascript");
  assert.equal(scans.scan(before, "javascript"), first, "the same text is not scanned again");
  const typed = before.slice(0, at) + "x" + before.slice(at);
  const change = { beforeStart: at, beforeEnd: at, nextStart: at, nextEnd: at + 1, removedText: "", insertedText: "x" };
  scans.update(before, typed, change, "javascript");
  const shifted = scans.scan(typed, "javascript");
  assert.notEqual(shifted, first, "the cache follows the new text");
  assert.deepEqual(shifted.commentRanges, scanText(typed, "javascript").comments, "shifted ranges match a full scan");

  const closing = typed.slice(0, at) + "*/" + typed.slice(at);
  const close = { beforeStart: at, beforeEnd: at, nextStart: at, nextEnd: at + 2, removedText: "", insertedText: "*/" };
  assert.equal(scan.editMayChangeStructure(typed, closing, close, "javascript"), true);
  scans.update(typed, closing, close, "javascript");
  assert.deepEqual(scans.scan(closing, "javascript").commentRanges, scanText(closing, "javascript").comments);
  const rows = scan.commentRowsChanged(typed, closing, close, "javascript", shifted.commentRanges, scans.scan(closing, "javascript").commentRanges);
  assert.deepEqual(rows, [2, 3, 4], "the rows of the old comment from the change on");
});

test("a line comment grows over text typed at its end", () => {
  const before = "x; // note\ny";
  const at = before.indexOf("\n");
  const scans = new scan.SyntaxScanCache();
  scans.scan(before, "javascript");
  const after = before.slice(0, at) + "s" + before.slice(at);
  scans.update(before, after, { beforeStart: at, beforeEnd: at, nextStart: at, nextEnd: at + 1, removedText: "", insertedText: "s" }, "javascript");
  const { commentRanges } = scans.scan(after, "javascript");
  assert.deepEqual(commentRanges.map((r) => after.slice(r.start, r.end)), ["// notes"]);
});

test("a scan kept across edits equals a fresh scan of the text", () => {
  // Long texts, so that the scan leaves marks and an edit scans only part of them again.
  const blocks = {
    "a.js": [
      "const a = b / c; // divide (\n",
      "let r = /[/*]+/g.test(s); /* block\n * more ( [\n */\n",
      "f(`tmpl ${x} /* not */\n still`, 'q\\'s', \"d\");\n",
      "if (x) /re/.exec(y); return\n/after/;\n",
      "{ [ ( ) ] }\n",
    ],
    "a.html": [
      "<p class=\"x\">text / more</p>\n",
      "<!-- note ( -->\n",
      "<script>\nconst s = '<!-- no -->'; /* c */ f(a);\n</script>\n",
      "<style>\n/* s */ a { b: c }\n</style>\n",
      "<div title='a > b'>(</div>\n",
    ],
    "a.rb": ["x = 1 # c\n", "=begin\ndoc (\n=end\n", "s = \"a # b\"\n", "def f(a) [1] end\n"],
    "a.rs": ["/* a /* nested */ b */\n", "fn f() { g(\"s\") }\n", "// line\n"],
    "a.css": ["a { b: c; } /* d\n */\n", ".x[y='z'] { }\n"],
  };
  const pieces = ["/*", "*/", "//", "\"", "'", "`", "(", ")", "{", "]", "\n", "<!--", "-->", "<script>", "</script>", "=begin\n", "=end\n", "#", "x", "/", "\\", "return"];
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const fields = (s) => ({
    comments: s.commentRanges, regexes: s.regexes, php: s.phpBlocks, scripts: s.scriptContents,
    unmatched: s.unmatchedRanges, boundaries: scan.syntaxBoundaries(s), phpTags: s.phpTags,
  });
  // The rows whose comments or unmatched marks differ, from the whole lists
  // (the old ones as they stand in the new text): what the per-range answer must be.
  const across = (range, change) => {
    const delta = change.insertedText.length - change.removedText.length;
    const at = (offset, inside) => (offset <= change.beforeStart ? offset : offset >= change.beforeEnd ? offset + delta : inside);
    return { start: at(range.start, change.nextStart), end: at(range.end, change.nextEnd) };
  };
  const rowsOf = (text, ranges) => {
    const rows = new Set();
    for (const range of ranges) {
      const first = text.slice(0, Math.min(range.start, text.length)).split("\n").length;
      const last = text.slice(0, Math.min(Math.max(range.start, range.end - 1), text.length)).split("\n").length;
      for (let row = first; row <= last; row++) rows.add(row);
    }
    return rows;
  };
  const differing = (text, old, fresh) => {
    const key = (range) => `${range.start}:${range.end}`;
    const oldKeys = new Set(old.map(key));
    const freshKeys = new Set(fresh.map(key));
    return [...rowsOf(text, old.filter((range) => !freshKeys.has(key(range)))), ...rowsOf(text, fresh.filter((range) => !oldKeys.has(key(range))))];
  };
  const expectedRows = (old, fresh, after, change) => {
    const rows = new Set([
      ...differing(after, old.commentRanges.map((range) => across(range, change)), fresh.commentRanges),
      ...differing(after, old.unmatchedRanges.map((range) => across(range, change)), fresh.unmatchedRanges),
    ]);
    return [...rows].sort((a, b) => a - b);
  };
  for (const [name, parts] of Object.entries(blocks)) {
    const language = languageOf(name);
    let text = "";
    // Longer than the part of the text a scan after an edit reads first (16 Ki characters after the change).
    for (let k = 0; text.length < 40_000; k++) text += parts[k % parts.length];
    const scans = new scan.SyntaxScanCache();
    scans.scan(text, language);
    // Edits at random places, then runs of edits typed at one place (each run at a random one).
    let place = 0;
    for (let step = 0; step < 180; step++) {
      const typing = step >= 120;
      if (!typing || step % 6 === 0) place = random(text.length + 1);
      const start = Math.min(place, text.length);
      const end = Math.min(text.length, start + (random(3) === 0 ? random(typing ? 3 : 40) : 0));
      const inserted = random(4) === 0 ? "" : pieces[random(pieces.length)];
      const after = text.slice(0, start) + inserted + text.slice(end);
      const change = { beforeStart: start, beforeEnd: end, nextStart: start, nextEnd: start + inserted.length, removedText: text.slice(start, end), insertedText: inserted };
      const old = scans.scan(text, language);
      scans.update(text, after, change, language);
      const kept = scans.scan(after, language);
      const fresh = scan.syntaxScan(after, language);
      const label = `${name}, step ${step}: ${JSON.stringify(inserted)} at ${start}..${end}`;
      assert.deepEqual(fields(kept), fields(fresh), label);
      // Read by range, the kept scan gives what the whole lists hold there.
      const from = random(after.length + 1);
      const to = from + random(400);
      const touching = (ranges) => ranges.filter((range) => range.end > from && range.start < to);
      assert.deepEqual(scan.unmatchedIn(kept, from, to), touching(fresh.unmatchedRanges), `${label}, unmatched in ${from}..${to}`);
      assert.deepEqual(scan.syntaxBoundaries(kept, from, to), touching(scan.syntaxBoundaries(fresh)), `${label}, boundaries in ${from}..${to}`);
      assert.equal(scan.isInComment(kept, from), fresh.commentRanges.some((range) => range.start <= from && from < range.end), `${label}, in a comment at ${from}`);
      assert.deepEqual(scan.rowsChangedByEdit(text, after, change, old, kept), expectedRows(old, kept, after, change), `${label}, rows changed`);
      text = after;
      place = start + inserted.length;
    }
  }
});

test("an edit whose scan runs past the part read first is scanned in the whole text", () => {
  // A block comment opened at the top runs to the end; a quote opened there
  // leaves every bracket after it unmatched; a comment closed at the end reaches back.
  const body = Array.from({ length: 3000 }, (_, i) => `call(${i}, [a, b]); // row ${i}\n`).join("");
  const cases = [
    ["/*", 0],
    ["'", 0],
    ["(", 0],
    ["*/", body.length - 1],
  ];
  for (const [inserted, at] of cases) {
    const before = at === 0 ? body : "/*" + body;
    const offset = at === 0 ? 0 : before.length - 1;
    const after = before.slice(0, offset) + inserted + before.slice(offset);
    const change = { beforeStart: offset, beforeEnd: offset, nextStart: offset, nextEnd: offset + inserted.length, removedText: "", insertedText: inserted };
    const scans = new scan.SyntaxScanCache();
    scans.scan(before, "javascript");
    scans.update(before, after, change, "javascript");
    const kept = scans.scan(after, "javascript");
    const fresh = scan.syntaxScan(after, "javascript");
    assert.deepEqual([kept.commentRanges, kept.unmatchedRanges], [fresh.commentRanges, fresh.unmatchedRanges], `${JSON.stringify(inserted)} at ${offset}`);
  }
});

test("scans of two texts of one length are told apart by their versions", () => {
  const plain = "a = 1;\nb = 2;\n";
  const commented = "a = 1;\n/*b=2*/";
  assert.equal(plain.length, commented.length);
  const scans = new scan.SyntaxScanCache();
  const first = scans.scan(plain, "javascript", 1);
  const second = scans.scan(commented, "javascript", 2);
  assert.deepEqual(second.commentRanges, scanText(commented, "javascript").comments);
  assert.equal(scans.scan(plain, "javascript", 1), first, "the first text's scan is kept by its version");
  assert.equal(scans.scan(commented, "javascript", 2), second);
  // A version given for the wrong text never answers with another text's scan.
  assert.deepEqual(scans.scan(plain, "javascript", 2).commentRanges, [], "the text asked for is scanned");
  // Carried across an edit, the scan is found by the version after it.
  const typed = "a = 1;\n/*bx=2*/";
  const at = commented.indexOf("=2");
  scans.scan(commented, "javascript", 2);
  scans.update(commented, typed, { beforeStart: at, beforeEnd: at, nextStart: at, nextEnd: at + 1, removedText: "", insertedText: "x" }, "javascript", { before: 2, after: 3 });
  const carried = scans.scan(typed, "javascript", 3);
  assert.deepEqual(carried.commentRanges, scanText(typed, "javascript").comments);
  assert.equal(scans.scan(typed, "javascript", 3), carried);
});
