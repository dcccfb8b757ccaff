// The rules of the line commands: the block a selection touches, comment
// toggling by file, operator alignment, indenting, auto-indent and the
// conversion of leading white space.
import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";
// The fixtures use the caret notation ("|", "[" and "]").
import { parseMarked as parse } from "../testing/marked-text.mjs";

const { lineBlock, blockEdit } = await load("features/line-block.ts");
const { commentFormFor, toggleComments, isCommented } = await load("features/comment-toggle.ts");
const { operatorPosition, alignOperators } = await load("features/operator-align.ts");
const { indentLines, indentSelectedLines, keepsBlankLines, lineBreakIndentation, convertIndentation, convertWidth } = await load("features/indentation.ts");


test("the block runs over whole lines; a selection ending right after a line break stops on the line before", () => {
  const cases = [
    ["one\nt|wo\nthree", ["two"]],
    ["|", [""]],
    ["o[ne\ntw]o\nthree", ["one", "two"]],
    ["[one\n]two", ["one"]],
    ["one[\n]two", ["one"]],
    ["one\n[two\nthree]", ["two", "three"]],
    ["one\n\n[\n]x", [""]],
    ["a\nb\n|", [""]],
  ];
  for (const [marked, lines] of cases) {
    const { text, start, end } = parse(marked);
    const block = lineBlock(text, start, end);
    assert.deepEqual(block.lines, lines, marked);
    assert.equal(text.slice(block.start, block.end), lines.join("\n"), marked);
  }
  const block = lineBlock("x\nab\ncd\ny", 3, 6);
  assert.deepEqual(blockEdit(block, ["AB", "cd"]), { start: 2, end: 7, text: "AB\ncd", selectionStart: 2, selectionEnd: 7 });
  assert.equal(blockEdit(block, ["ab", "cd"]), null, "unchanged lines give no edit");
});

test("the comment form follows the extension, then a few file names", () => {
  const cases = [
    ["/p/page.HTML", "blockLine", "<!--"], ["icon.svg", "blockLine", "<!--"], ["App.vue", "blockLine", "<!--"],
    ["a/site.css", "blockLine", "/*"], ["x.styl", "blockLine", "/*"],
    ["q.sql", "line", "--"], ["init.lua", "line", "--"], ["Main.hs", "line", "--"],
    ["setup.ini", "line", ";"], ["k.reg", "line", ";"],
    ["run.bat", "line", "REM"], ["RUN.CMD", "line", "REM"],
    ["tool.py", "line", "#"], ["ci.yml", "line", "#"], ["Cargo.toml", "line", "#"], ["/srv/.htaccess", "line", "#"],
    ["/home/u/.gitignore", "line", "#"], [".env", "line", "#"], ["rules.mk", "line", "#"],
    ["/src/Makefile", "line", "#"], ["Dockerfile", "line", "#"], ["C:\\proj\\makefile", "line", "#"],
    ["README", "line", "//"], ["main.ts", "line", "//"], ["Untitled-1", "line", "//"], ["notes.md", "line", "//"], [null, "line", "//"],
  ];
  for (const [name, type, marker] of cases) {
    const form = commentFormFor(name);
    assert.equal(form.type, type, String(name));
    assert.equal(form.type === "line" ? form.prefix : form.open, marker, String(name));
  }
  assert.equal(commentFormFor("run.bat").caseInsensitive, true);
  assert.equal(commentFormFor("tool.py").caseInsensitive, false);
});

test("toggling comments rewrites each non-blank line, and toggling again restores the text", () => {
  const cases = [
    // file, lines, toggled, toggled back (when it differs from the lines)
    ["a.js", ["  let a = 1;", ""], ["  // let a = 1;", ""]],
    ["a.js", ["\tif (x) {", "  \t", "\t}"], ["\t// if (x) {", "  \t", "\t// }"]],
    ["a.py", ["# done", "todo", "  # also"], ["# # done", "# todo", "  # # also"]],
    ["a.py", ["#tight", "  #  spaced"], ["tight", "   spaced"], ["# tight", "   # spaced"]],
    ["a.bat", ["rem hello"], ["hello"], ["REM hello"]],
    ["a.bat", ["remote.exe", "@echo off"], ["REM remote.exe", "REM @echo off"]],
    ["a.bat", ["REM", "Rem\tx"], ["", "x"], null],
    ["a.css", ["  a { color: red; }  "], ["  /* a { color: red; } */"], ["  a { color: red; }"]],
    ["a.css", ["/* a */ b"], ["/* /* a */ b */"]],
    ["a.css", ["/*/"], ["/* /*/ */"]],
    ["a.css", ["/**/"], [""], null],
    ["a.html", ["<!-- <b>x</b> -->", "  <!--y-->"], ["<b>x</b>", "  y"], ["<!-- <b>x</b> -->", "  <!-- y -->"]],
    ["a.sql", ["select 1;"], ["-- select 1;"]],
    ["a.ini", ["key=1"], ["; key=1"]],
  ];
  for (const [name, lines, toggled, back] of cases) {
    const form = commentFormFor(name);
    const once = toggleComments(lines, form);
    assert.deepEqual(once, toggled, `${name} ${JSON.stringify(lines)}`);
    if (back !== null) assert.deepEqual(toggleComments(once, form), back ?? lines, `${name} ${JSON.stringify(lines)} back`);
  }
  assert.equal(toggleComments(["", "  ", "\t"], commentFormFor("a.js")), null, "a block of blank lines is left alone");
});

test("a line counts as commented only when it holds the whole form", () => {
  const cases = [
    ["a.bat", "REM x", true], ["a.bat", "  rEm", true], ["a.bat", "remark", false], ["a.bat", "REM\tx", true],
    ["a.css", "/*/", false], ["a.css", "/**/", true], ["a.css", "  /* x */  ", true], ["a.css", "/* x */ y", false],
    ["a.html", "<!-->", false], ["a.html", "<!---->", true],
    ["a.js", "//x", true], ["a.js", "/ /x", false], ["a.py", "\t#", true],
  ];
  for (const [name, line, commented] of cases) assert.equal(isCommented(line, commentFormFor(name)), commented, `${name} ${line}`);
});

test("the operator position skips strings, comparisons and compound operators", () => {
  const cases = [
    ["a = 1", "=", 2], ["a == b", "=", -1], ["a <= b", "=", -1], ["a >= b", "=", -1], ["a != b", "=", -1],
    ["x => y", "=", -1], ["x => y", "=>", 2], ['s = "=>"', "=>", -1], ['"a=b" = c', "=", 6], ["'it\\'s=' = 1", "=", 9],
    ["`x=${y}`", "=", -1], ['"open = 1', "=", -1], ["a == b = c", "=", 7],
    ...["+", "-", "*", "/", "%", "&", "|", "^", "~", ":", "?", ".", "@", "<<", ">>", "**", "??", "//"].map((op) => [`a ${op}= 1`, "=", -1]),
    ["s =~ /x/", "=", -1], ["a=b", "=", 1], ["=x", "=", 0],
  ];
  for (const [line, operator, position] of cases) assert.equal(operatorPosition(line, operator), position, `${line} (${operator})`);
});

test("alignment puts the operator in the column after the rightmost one", () => {
  const cases = [
    [["a = 1", "bb = 2"], ["a   = 1", "bb  = 2"]],
    [["a   = 1", "bb  = 2"], ["a    = 1", "bb   = 2"]],
    [["a += 1", "bb = 2"], ["a += 1", "bb  = 2"]],
    [["x => 1", "y = 2", "long => 3"], ["x     => 1", "y = 2", "long  => 3"]],
    [["a=1", "", "ccc=3"], ["a   = 1", "", "ccc = 3"]],
    [["if (a == b)", 'k = "a=b"', "key=v"], ["if (a == b)", 'k   = "a=b"', "key = v"]],
    [["a =", "b = c"], ["a  = ", "b  = c"]],
  ];
  for (const [lines, aligned] of cases) assert.deepEqual(alignOperators(lines), aligned, JSON.stringify(lines));
  for (const lines of [["a == b", "c <= d"], ["plain", ""], ['"x = 1"']]) assert.equal(alignOperators(lines), null, JSON.stringify(lines));
});

test("indenting a block prefixes non-blank lines and empties blank ones, except in prose files", () => {
  const cases = [
    [["a", "  ", "b"], "    ", false, ["    a", "", "    b"]],
    [["a", "  ", "b"], "    ", true, ["    a", "  ", "    b"]],
    [["\tx", ""], "\t", false, ["\t\tx", ""]],
  ];
  for (const [lines, unit, keep, indented] of cases) assert.deepEqual(indentLines(lines, unit, keep), indented);
  assert.deepEqual(["md", "txt", "js", "MD", null].map(keepsBlankLines), [true, true, false, false, false]);
  const selections = [
    // text with the selection, extension, the new block as it is selected afterwards
    ["x\no[ne\n  \ntw]o\nend", "js", "x\n[    one\n\n    two]\nend"],
    ["o[ne\n  \ntw]o", "txt", "[    one\n  \n    two]"],
    ["[one\ntwo\n]three", "py", "[    one\n    two]\nthree"],
    ["[\t\n]", "js", "[]\n"],
  ];
  for (const [marked, extension, expected] of selections) {
    const { text, start, end } = parse(marked);
    const edit = indentSelectedLines(text, start, end, "    ", extension);
    const after = text.slice(0, edit.start) + edit.text + text.slice(edit.end);
    assert.equal(after.slice(0, edit.selectionStart) + "[" + after.slice(edit.selectionStart, edit.selectionEnd) + "]" + after.slice(edit.selectionEnd), expected, marked);
  }
  assert.equal(indentSelectedLines("a\n\nb", 2, 3, "    ", "js"), null, "an empty line alone stays as it is");
});

test("a line break carries the leading white space of the line it ends", () => {
  const cases = [
    ["\tfoo|", "\n\t"], ["  \t x|", "\n  \t "], ["x|", null], ["a\n    b|c", "\n    "], ["  |  b", "\n  "], ["|", null], ["a\n|", null],
  ];
  for (const [marked, inserted] of cases) {
    const { text, start } = parse(marked);
    assert.equal(lineBreakIndentation(text, start), inserted, marked);
  }
});

test("conversion rewrites leading runs by their visual width", () => {
  const cases = [
    // lines, mode, width, converted
    [["\t  x"], "spaces", 4, ["      x"]],
    [["      x"], "tabs", 4, ["\t  x"]],
    [["   x"], "tabs", 4, ["   x"]],
    [["  \tx", " \t y"], "spaces", 4, ["    x", "     y"]],
    [["\t\tx", "no", ""], "spaces", 2, ["    x", "no", ""]],
    [["        x"], "tabs", 8, ["\tx"]],
    [["   \t"], "tabs", 2, ["\t\t"]],
  ];
  for (const [lines, mode, width, converted] of cases) assert.deepEqual(convertIndentation(lines, mode, width), converted, `${JSON.stringify(lines)} ${mode} ${width}`);
  assert.deepEqual(["2", "4", "8", "", "x", "0", "-2", "2.5"].map(convertWidth), [2, 4, 8, 4, 4, 4, 4, 4]);
});
