import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";
// The fixtures use the caret notation ("|", "[" and "]").
import { parseMarked as parse } from "../testing/marked-text.mjs";

const { pairAction, lineIndentation } = await load("features/pairing-rules.ts");


/// The document after the action, with its caret; the input unchanged when the character is typed as usual.
function typed(marked, character, modes, unit = "    ") {
  const { text, start, end } = parse(marked);
  const action = pairAction(text, start, end, character, modes, unit);
  if (!action) return null;
  if (action.kind === "step") return text.slice(0, action.caret) + "|" + text.slice(action.caret);
  const after = text.slice(0, action.start) + action.insert + text.slice(action.end);
  return after.slice(0, action.caret) + "|" + after.slice(action.caret);
}

const defaults = { bracePairMode: "block", quotePairMode: "same-line" };
const sameLine = { bracePairMode: "same-line", quotePairMode: "same-line" };
const none = { bracePairMode: "none", quotePairMode: "none" };
const block = { bracePairMode: "block", quotePairMode: "block" };

test("typed brackets and quotes pair, step over or are left to the engine by their modes", () => {
  const cases = [
    // document, typed, modes, expected (null: typed as usual)
    ["a[word]b", "(", defaults, "a(|)b"],
    ["x|", "[", none, "x[|]"],
    ["f(|)", ")", none, "f()|"],
    ["f(|)", "]", defaults, null],
    ["{|}", "}", none, "{}|"],
    ["x|", "{", none, null],
    ["x|", "{", sameLine, "x{|}"],
    ['say |"', '"', defaults, 'say "|'],
    ['say |"', '"', none, null],
    ["it|s", "'", defaults, "it'|'s"],
    ["don|", "'", none, null],
    ["a|b", "`", defaults, null],
    ["a|`", "`", defaults, null],
    ["a[)]", ")", defaults, null],
    ["|x", "a", defaults, null],
  ];
  for (const [document, character, modes, expected] of cases) {
    assert.equal(typed(document, character, modes), expected, `${JSON.stringify(character)} in ${JSON.stringify(document)} with ${JSON.stringify(modes)}`);
  }
});

test("the block form puts the caret on an indented middle line and the closer at the line's indentation", () => {
  const cases = [
    // document, typed, indent unit, expected
    ["  if (x) |", "{", "    ", "  if (x) {\n      |\n  }"],
    ["\t x = [a]", "{", "\t", "\t x = {\n\t \t|\n\t }"],
    ["|", "{", "    ", "{\n    |\n}"],
    ["one\n    say |", '"', "  ", 'one\n    say "\n      |\n    "'],
    ["  a[b\n  c]d", "{", "    ", "  a{\n      |\n  }d"],
  ];
  for (const [document, character, unit, expected] of cases) {
    assert.equal(typed(document, character, block, unit), expected, `${JSON.stringify(document)}`);
  }
});

test("the indentation is the run of blanks at the line start up to the offset", () => {
  assert.equal(lineIndentation("a\n  \tb", 6), "  \t");
  assert.equal(lineIndentation("a\n    b", 4), "  ");
  assert.equal(lineIndentation("x", 1), "");
});
