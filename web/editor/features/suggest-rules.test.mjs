import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";

const { suggestionsAt, innermostOpenElement, autoCloseTagEdit, prefixAt, requestsSuggestions, keywordsFor, documentWords } = await load("features/suggest-rules.ts");
const { popupPosition } = await load("features/popup-position.ts");

/// The labels and kinds offered with the caret at "|".
function offered(marked, extension, mode = "suggest") {
  const caret = marked.indexOf("|");
  return suggestionsAt(marked.replace("|", ""), caret, extension, mode).map((item) => `${item.label}:${item.kind}`);
}

test("keywords of the file's kind come first, then words near the caret", () => {
  const long = "x" + "a".repeat(64);
  const cases = [
    // document with the caret, extension, labels:kinds offered
    ["let fullName = 1;\nfu|", "js", ["function:keyword", "fullName:word"]],
    ["let fullName = 1;\nfu|", null, ["fullName:word"]],
    ["let fullName = 1;\nf|", "js", []],
    ["let fullName = 1;\nfu|n", "js", []],
    ["a { }\nma|", "css", ["margin:keyword", "max-height:keyword", "max-width:keyword"]],
    ["MARgin margins\nmar|", "css", ["margin:keyword", "margins:word"]],
    ["Fu fu FU fun\nfu|", "txt", ["fun:word"]],
    ["fun FUN Fun\nFUN|", "txt", []],
    [`${long} ${long.slice(0, 64)}\nxa|`, "txt", [`${long.slice(0, 64)}:word`]],
    ["class klass clas\ncla|", "html", ["class:keyword", "clas:word"]],
    ["my-var my_var my9\nmy|", "txt", ["my-var:word", "my_var:word", "my9:word"]],
    ["12ab 12abc abd\n12ab|", "txt", ["abc:word", "abd:word"]],
    ["word\nwo| ", "txt", ["word:word"]],
    ["word\nwo|-", "txt", []],
  ];
  for (const [document, extension, expected] of cases) assert.deepEqual(offered(document, extension), expected, `${JSON.stringify(document)} (${extension})`);
});

test("the list holds at most 10 keywords and 8 words, 12 in all, and nothing when off", () => {
  const words = Array.from({ length: 50 }, (_, i) => `tr${String.fromCharCode(97 + (i % 26))}${i}`).join(" ");
  const all = offered(`${words}\ntr|`, "txt");
  assert.equal(all.length, 8);
  assert.deepEqual(all.slice(0, 2), ["tra0:word", "trb1:word"]);
  const css = offered(`${words} ma0 ma1 ma2 ma3 ma4 ma5 ma6 ma7 ma8 ma9\nm|a`, "css");
  assert.deepEqual(css, []);
  const mixed = offered("min9 mix0 mix1 mix2 mix3 mix4 mix5 mix6 mix7 mix8 min-width\nmi|", "css");
  assert.deepEqual(mixed, ["min-height:keyword", "min-width:keyword", "min9:word", "mix0:word", "mix1:word", "mix2:word", "mix3:word", "mix4:word", "mix5:word", "mix6:word"]);
  assert.deepEqual(offered("let fullName;\nfu|", "js", "none"), []);
  assert.deepEqual(offered("let fullName;\nfu|", "js", "auto-close-tag"), ["function:keyword", "fullName:word"]);
});

test("words come from the 40,000 characters around the caret in a long document", () => {
  const filler = "x ".repeat(30_000);
  const text = `farAway ${filler}nearby ${"z ".repeat(5_000)}fa ne`;
  const caret = text.length - 3;
  assert.deepEqual(documentWords(text, caret, "ne"), ["nearby"]);
  assert.deepEqual(documentWords(text, caret, "fa"), []);
  const start = `farAway ${"y ".repeat(25_000)}fa`;
  assert.deepEqual(documentWords(start, 3, "fa"), ["farAway"]);
  const found = documentWords(Array.from({ length: 60 }, (_, i) => `ab${i}`).join(" "), 0, "ab");
  assert.equal(found.length, 40);
});

test("after </ in a tag file the closing tag of the innermost open element is the one item", () => {
  const html = "<body>\n  <div class=\"a\">\n    <br>\n    text\n  </|";
  const caret = html.length;
  const text = html.replace("|", "");
  const items = suggestionsAt(text, caret - 1, "html", "suggest");
  assert.deepEqual(items, [{ label: "</div>", insertText: "  </div>", replaceStart: text.lastIndexOf("\n") + 1, replaceEnd: caret - 1, kind: "tag" }]);
  const inline = "<p><b>x</";
  assert.deepEqual(suggestionsAt(inline, inline.length, "jsx", "suggest"), [{ label: "</b>", insertText: "</b>", replaceStart: 7, replaceEnd: 9, kind: "tag" }]);
  assert.deepEqual(suggestionsAt("<p></p></", 9, "html", "suggest"), []);
  assert.deepEqual(offered("<div>\n</|", "js"), []);
});

test("the innermost open element skips PHP, comments, void and self-closing tags", () => {
  const cases = [
    ["<div><span>", "span"],
    ["<div><span></span>", "div"],
    ["<div><br><img src=x><hr/>", "div"],
    ["<div><x-a /><y/ >", "div"],
    ["<ul><li><li></ul>", null],
    ["<ul><li><p></LI>", "ul"],
    ["<div></span>", "div"],
    ["<div><!-- <span> -->", "div"],
    ["<div><?php echo '<span>'; ?>", "div"],
    ["<div><?= '<b>' ?>", "div"],
    ["<div><? unclosed <b>", "div"],
    ["< section >", "section"],
    ["<1a><", null],
    ["<svg:rect a=1>", "svg:rect"],
    ["", null],
  ];
  for (const [text, name] of cases) assert.equal(innermostOpenElement(text)?.name ?? null, name, text);
});

test("the auto mode turns < and a typed / into the closing tag", () => {
  const cases = [
    // document with the caret where / is typed, extension, document after (null: typed as usual)
    ["<div>\n  <p>\n    x\n  </p>\n  <|", "html", "<div>\n  <p>\n    x\n  </p>\n</div>|"],
    ["\t<div>\n\t\tx\n\t\t<|", "vue", "\t<div>\n\t\tx\n\t</div>|"],
    ["<div>x<|", "html", "<div>x</div>|"],
    ["<div>x<|", "css", null],
    ["<div>x|", "html", null],
    ["<br><|", "html", null],
    ["|", "html", null],
  ];
  for (const [marked, extension, expected] of cases) {
    const caret = marked.indexOf("|");
    const text = marked.replace("|", "");
    const edit = autoCloseTagEdit(text, caret, extension);
    const after = edit && text.slice(0, edit.start) + edit.insert + "|" + text.slice(edit.end);
    assert.equal(after, expected, marked);
  }
});

test("the prefix starts at the first letter or underscore of the word before the caret", () => {
  const cases = [
    ["12ab", "ab"],
    ["x-y_z", "x-y_z"],
    ["--_a", "_a"],
    ["a.b", "b"],
    ["99", ""],
  ];
  for (const [text, prefix] of cases) assert.equal(prefixAt(text, text.length).prefix, prefix, text);
});

test("only a typed word character or / asks for suggestions", () => {
  const cases = [
    ["insertText", "a", true],
    ["insertText", "Z", true],
    ["insertText", "7", true],
    ["insertText", "_", true],
    ["insertText", "-", true],
    ["insertText", "/", true],
    ["insertText", " ", false],
    ["insertText", "é", false],
    ["insertText", "ab", false],
    ["insertFromPaste", "a", false],
    ["deleteContentBackward", null, false],
    ["insertLineBreak", null, false],
  ];
  for (const [type, data, expected] of cases) assert.equal(requestsSuggestions(type, data), expected, `${type} ${data}`);
  assert.equal(keywordsFor("styl").length, 36);
  assert.deepEqual(keywordsFor(null), []);
  assert.deepEqual(keywordsFor("py"), []);
});

test("the popup sits under the caret's row and stays inside the window", () => {
  const base = {
    view: { width: 1000, height: 700 },
    popup: { width: 200, height: 100 },
    area: { left: 50, top: 40 },
    padding: { left: 10, top: 6 },
    scroll: { left: 0, top: 0 },
    characterWidth: 8,
    lineHeight: 20,
    column: 5,
    row: 3,
    wrapped: null,
  };
  const cases = [
    [{}, { left: 100, top: 106 }],
    [{ scroll: { left: 30, top: 40 } }, { left: 70, top: 66 }],
    [{ column: 200 }, { left: 760, top: 106 }],
    [{ row: 40 }, { left: 100, top: 480 }],
    [{ scroll: { left: 500, top: 900 } }, { left: 8, top: 8 }],
    [{ wrapped: { x: 990, bottom: 300 } }, { left: 792, top: 300 }],
    [{ wrapped: { x: 120, bottom: 690 } }, { left: 120, top: 592 }],
  ];
  for (const [change, expected] of cases) assert.deepEqual(popupPosition({ ...base, ...change }), expected, JSON.stringify(change));
});
