import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";
import { growth } from "./scan-timing.mjs";

const { matchingRows, bracketPartner, commonPrefixLength, TagIndex } = await load("features/bracket-match.ts");

/// The matching rows with the caret at "|".
function rowsAt(marked, tags = new TagIndex()) {
  const caret = marked.indexOf("|");
  return matchingRows(marked.replace("|", ""), caret, tags);
}

test("the bracket pair nearest the caret on its line gives its two rows", () => {
  const cases = [
    // document with the caret, expected rows
    ["a {\n  b }|  (c\n}", [1, 2]],
    ["f(\n x\n)|", [1, 3]],
    ["|(a)\n[b]", [1]],
    ["x = [\n  1,\n  (2|\n]", []],
    ["a ( [ | ] )\n", [1]],
    ["(\n x[ |  )\n]", [2, 3]],
    ["[\n x( |  ]\n)", [2, 3]],
    ["( [ x ) ]|\n", [1]],
    ["one\n(two|\nthree", []],
    ["no brackets |here", []],
    ["{ ( ] | ) }", [1]],
  ];
  for (const [document, expected] of cases) assert.deepEqual(rowsAt(document), expected, JSON.stringify(document));
});

test("a bracket's partner counts only its own kind and skips nothing", () => {
  const cases = [
    // text, bracket offset, partner
    ["(a(b)c)", 0, 6],
    ["(a(b)c)", 6, 0],
    ["(a[b)c]", 0, 4],
    ["('x')", 0, 4],
    ["('(')", 0, -1],
    ["((", 0, -1],
    ["))", 1, -1],
    ["{}", 1, 0],
    ["x", 0, -1],
  ];
  for (const [text, at, partner] of cases) assert.equal(bracketPartner(text, at), partner, `${text} at ${at}`);
});

test("the tag pair nearest the caret gives both rows; void, self-closing and skipped parts give none", () => {
  const inner = Array.from({ length: 9 }, (_, i) => `  <p>line ${i}</p>`).join("\n");
  const cases = [
    [`<div|>\n${inner}\n</div>`, [1, 11]],
    [`<div>\n${inner}\n</div|>`, [1, 11]],
    ["<p>a<br|>b</p>", []],
    ["<p>\n<img src=x /|>\n</p>", []],
    ["<p>\n  <x-a/>|\n</p>", []],
    ["<ul>\n<li>\n<li>|</li>\n</li>\n</ul>", [3]],
    ["<ul>\n<li>\n<li></li>\n</li|>\n</ul>", [2, 4]],
    ["<a title=\"x > y\">\n|<b>\n</a>", []],
    ["<a title=\"x > y\"|>\nz\n</a>", [1, 3]],
    ["<a onclick={() => a > b}|>\nz\n</a>", [1, 3]],
    ["<Route element={<Page><Part /></Page>}|>\nz\n</Route>", [1, 3]],
    ["<a href='it\\'s >'|>\n</a>", [1, 2]],
    ["<!-- <div> -->\n<div>|\n<!-- </div> -->\n</div>", [2, 4]],
    ["<![CDATA[ <b> ]]>\n<b>|\n</b>", [2, 3]],
    ["<?php if ($a > 1) { ?>\n<i>|\n</i>", [2, 3]],
    ["<!DOCTYPE html>\n<html>|\n</html>", [2, 3]],
    ["<script>\nif (a<b) s = '</div>';\n</script>\n<div>|\n</div>", [4, 5]],
    ["<div>\n<SCRIPT>x</div></script >\n</div|>", [1, 3]],
    ["<title>\n<b>|</b>\n</TITLE>", []],
    ["<a <b|>\n</b>", [1, 2]],
    ["1 < 2 |\n", []],
  ];
  for (const [document, expected] of cases) assert.deepEqual(rowsAt(document), expected, JSON.stringify(document));
});

test("brackets and tags on one line both count", () => {
  assert.deepEqual(rowsAt("<div>\n  {|<b>}\n</b>\n</div>"), [2, 3]);
  assert.deepEqual(rowsAt("<div>|\n  {\n  }\n</div>"), [1, 4]);
});

/// A document of tags and text of about `size` characters.
function markup(size) {
  const rows = ["<!DOCTYPE html>", "<html>", "<body>"];
  let length = 0;
  for (let i = 0; length < size; i++) {
    const row = i % 7 === 0 ? `<script>if (a < ${i}) x = "</div>";</script>` : i % 5 === 0 ? `<!-- note ${i} <b> -->` : `  <div class="c${i}"><span>${i}</span><br></div>`;
    rows.push(row);
    length += row.length + 1;
  }
  rows.push("</body>", "</html>");
  return rows.join("\n");
}

test("after edits the kept tags give what a fresh parse gives", () => {
  let text = markup(6000);
  const kept = new TagIndex();
  const edits = [
    (t) => t.replace("<span>40</span>", "<span>40"),
    (t) => t.replace("<script>if", "<script><b>if"),
    (t) => t.slice(0, 300) + "<script>" + t.slice(300),
    (t) => t.replace("<script>", "<!--"),
    (t) => t.slice(0, t.length - 20) + "<p title='" + t.slice(t.length - 20),
    (t) => t.replace("<!--", ""),
    (t) => t.slice(0, 2000) + "\n<section>\n" + t.slice(2000),
  ];
  const rows = text.split("\n").length;
  for (const edit of edits) {
    text = edit(text);
    for (let row = 0; row < rows; row += 3) {
      const at = text.split("\n").slice(0, row).join("\n").length + 3;
      if (at > text.length) break;
      assert.deepEqual(matchingRows(text, at, kept), matchingRows(text, at, new TagIndex()), `caret ${at}`);
    }
    const fresh = new TagIndex();
    fresh.setText(text);
    fresh.nearestTagPair(1);
    kept.nearestTagPair(1);
    const all = (index) => {
      // Ask for the last line, so both have parsed the whole text.
      index.nearestTagPair(text.length);
      return index.parsedTags().map((tag) => ({ ...tag }));
    };
    assert.deepEqual(all(kept), all(fresh));
  }
});

test("a long document is parsed once per text and only as far as a lookup needs", () => {
  const text = markup(3 * 1024 * 1024);
  const tags = new TagIndex();
  const secondRow = text.indexOf("\n") + 3;
  matchingRows(text, secondRow, tags);
  // <html> on the second row waits for its partner at the end: the whole text is parsed once.
  const parsed = tags.parsedTags();
  const count = parsed.length;
  assert.ok(count > 50_000, `${count} tags`);
  const first = parsed[0];
  const started = performance.now();
  for (let i = 0; i < 200; i++) matchingRows(text, secondRow + (i % 3), tags);
  const perMove = (performance.now() - started) / 200;
  assert.equal(tags.parsedTags().length, count);
  assert.ok(perMove < 5, `${perMove.toFixed(2)} ms a caret move on the same text`);
  // An edit near the end keeps every tag before it.
  const edited = text.slice(0, text.length - 30) + "<b>" + text.slice(text.length - 30);
  matchingRows(edited, edited.length - 5, tags);
  assert.equal(tags.parsedTags()[0], first);
  const near = new TagIndex();
  near.setText(text);
  near.nearestTagPair(3);
  assert.ok(near.parsedTags().length < 10, "a lookup near the start without a partner far away parses little");
});

test("an unclosed brace or quote before many tags keeps the parse linear", () => {
  // Every "<b" below would scan to the text's end inside the braces.
  const hostile = (rows) => "<b {\n".repeat(rows) + "<i>x</i>";
  const parse = (text) => matchingRows(text, text.length - 2, new TagIndex());
  const { longTime, ratio } = growth(parse, hostile(1_000), hostile(16_000));
  assert.ok(ratio < 40, `16 times the rows took ${ratio.toFixed(1)} times as long (${longTime.toFixed(1)} ms)`);
  assert.deepEqual(parse(hostile(16_000)), [16_001]);
});

test("the common start of two texts", () => {
  const cases = [
    ["", "", 0],
    ["abc", "abc", 3],
    ["abc", "abd", 2],
    ["abc", "ab", 2],
    ["x", "yx", 0],
    ["a".repeat(1000) + "b", "a".repeat(1000) + "c", 1000],
  ];
  for (const [a, b, expected] of cases) assert.equal(commonPrefixLength(a, b), expected, `${a.length}/${b.length}`);
});
