import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";

const { findMatches, matchFrom, matchesBetween, replaceAllText } = await load("features/find-matches.ts");
const { searchFrom, foundIn, stepLabelKey, replaceStep, matchDecorations } = await load("features/find-state.ts");

const spans = (matches) => matches.map((m) => `${m.start}-${m.end}`).join(" ");

test("matches are exact, case-sensitive and never overlap", () => {
  const cases = [
    // text, query, matches
    ["aaaa", "aa", "0-2 2-4"],
    ["aaa", "aa", "0-2"],
    ["Foo foo FOO", "foo", "4-7"],
    ["a.c abc", ".", "1-2"],
    ["x x", "x", "0-1 2-3"],
    ["line\nline", "e\nl", "3-6"],
    ["😀a😀", "😀", "0-2 3-5"],
    ["abc", "abcd", ""],
    ["abc", "", ""],
    ["", "a", ""],
  ];
  for (const [text, query, expected] of cases) assert.equal(spans(findMatches(text, query)), expected, `${JSON.stringify(query)} in ${JSON.stringify(text)}`);
});

test("the match to go to is the first at or after the offset, wrapping to the first", () => {
  const matches = findMatches("ab ab ab", "ab"); // 0, 3, 6
  const cases = [
    [0, 0],
    [1, 1],
    [3, 1],
    [4, 2],
    [6, 2],
    [7, 0],
    [8, 0],
  ];
  for (const [offset, index] of cases) assert.equal(matchFrom(matches, offset), index, `from ${offset}`);
  assert.equal(matchFrom([], 0), -1);
});

test("the matches of a span are those reaching into it", () => {
  const matches = findMatches("abcabcabcabc", "bca"); // 1-4, 4-7, 7-10
  const cases = [
    [0, 1, ""],
    [0, 2, "1-4"],
    [3, 5, "1-4 4-7"],
    [4, 4, ""],
    [9, 12, "7-10"],
    [10, 12, ""],
    [0, 12, "1-4 4-7 7-10"],
  ];
  for (const [start, end, expected] of cases) assert.equal(spans(matchesBetween(matches, start, end)), expected, `${start}..${end}`);
});

test("replace all splits and joins, so the replacement is written as typed", () => {
  const cases = [
    // text, query, replacement, result
    ["aaaa", "aa", "b", "bb"],
    ["aaa", "aa", "b", "ba"],
    ["x x", "x", "xx", "xx xx"],
    ["a-b", "-", "$&$&", "a$&$&b"],
    ["a-b", "-", "$1$$$`$'", "a$1$$$`$'b"],
    ["abc", "z", "y", "abc"],
    ["abc", "abc", "", ""],
    ["abc", "", "y", "abc"],
  ];
  for (const [text, query, replacement, expected] of cases) assert.equal(replaceAllText(text, query, replacement), expected, `${query} -> ${replacement} in ${text}`);
});

test("a search takes the first match from the caret and belongs to its text and tab", () => {
  const state = searchFrom("x x x", "tab-1", "x", 1);
  assert.equal(spans(state.matches), "0-1 2-3 4-5");
  assert.equal(state.current, 1);
  assert.equal(searchFrom("x x x", "tab-1", "x", 5).current, 0, "past the last match it wraps");
  assert.equal(searchFrom("abc", "tab-1", "x", 0).current, -1, "no match: no current one");
  assert.equal(foundIn(state, "x x x", "tab-1"), true);
  assert.equal(foundIn(state, "x x xy", "tab-1"), false);
  assert.equal(foundIn(state, "x x x", "tab-2"), false);
  assert.equal(foundIn(null, "x x x", "tab-1"), false);
  // Found at a version, a search belongs to that version of the text.
  const atVersion = searchFrom("x x x", "tab-1", "x", 0, 4);
  assert.equal(foundIn(atVersion, "x x x", "tab-1", 4), true);
  assert.equal(foundIn(atVersion, "x x x", "tab-1", 5), false, "another version of the text");
  assert.equal(foundIn(atVersion, "x y x", "tab-1", 4), false, "a version given for another text is not trusted");
});

test("the step button says Replace only in replace mode with a current match of the field's query", () => {
  const found = searchFrom("a b a", "t", "a", 0);
  const none = searchFrom("a b a", "t", "z", 0);
  const cases = [
    ["find", found, "a", "replaceSearch"],
    ["replace", found, "a", "replaceNext"],
    ["replace", found, "ab", "replaceSearch"],
    ["replace", none, "z", "replaceSearch"],
    ["replace", null, "a", "replaceSearch"],
  ];
  for (const [mode, state, field, key] of cases) assert.equal(stepLabelKey(mode, state, field), key, `${mode} ${field}`);
});

test("replace never writes over what is no longer the match: it searches again", () => {
  const state = searchFrom("one two one", "t", "one", 4); // current 8-11
  const cases = [
    // find field, text now, tab now, step
    ["one", "one two one", "t", "replace 8-11"],
    ["", "one two one", "t", "alert"],
    ["on", "one two one", "t", "search"],
    ["one", "snippet two one", "t", "search"],
    ["one", "one two one", "other", "search"],
  ];
  for (const [field, text, tab, expected] of cases) {
    const step = replaceStep(state, field, text, tab);
    assert.equal(step.kind === "replace" ? `replace ${step.match.start}-${step.match.end}` : step.kind, expected, `${field} on ${text} (${tab})`);
  }
  assert.equal(replaceStep(searchFrom("abc", "t", "z", 0), "z", "abc", "t").kind, "search", "no current match: search");
  assert.equal(replaceStep(null, "a", "abc", "t").kind, "search");
});

test("matches are marked in their own text only, the current one set apart", () => {
  const state = searchFrom("ab\nab\nab", "t", "ab", 3);
  const marks = matchDecorations(state, "ab\nab\nab", "t", 0, 8);
  assert.deepEqual(
    marks.map((d) => [d.start, d.end, d.className]),
    [
      [0, 2, "replace-occurrence"],
      [3, 5, "replace-occurrence is-active"],
      [6, 8, "replace-occurrence"],
    ],
  );
  assert.deepEqual(matchDecorations(state, "ab\nab\nab", "t", 3, 5).map((d) => d.start), [3], "only the span asked for");
  assert.deepEqual(matchDecorations(state, "ab\nab\nabc", "t", 0, 9), [], "an edited text shows no stale marks");
  assert.deepEqual(matchDecorations(state, "ab\nab\nab", "u", 0, 8), [], "nor does another tab");
  assert.deepEqual(matchDecorations(null, "ab", "t", 0, 2), []);
});
