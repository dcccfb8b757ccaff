// The snippet list: what loading keeps of a stored value, new ids, and the
// form's save and delete acting on the entry the user opened.
import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../testing/load.mjs";

const { readSnippets, storedSnippets, savedSnippets, deletedSnippets, newSnippetId } = await load("features/snippet-list.ts");

test("loading keeps the valid entries in order and repairs ids and titles", () => {
  const warnings = [];
  const warn = (message) => warnings.push(message);
  const cases = [
    [null, []],
    ["{not json", []],
    ['{"id":"x"}', []],
    ['"text"', []],
    ["[]", []],
    [
      JSON.stringify([
        { id: "snippet-1-a", title: "  Header  ", content: "// top\n\tindented\n" },
        { title: "No id", content: "" },
        { id: "", title: "Empty id", content: "x" },
        { id: 7, title: "Number id", content: "y" },
        { id: "b", title: "   ", content: "dropped" },
        { id: "c", title: 3, content: "dropped" },
        { id: "d", title: "No content" },
        null,
        "loose",
        { id: "snippet-1-a", title: "Same id", content: "z" },
      ]),
      [
        { id: "snippet-1-a", title: "Header", content: "// top\n\tindented\n" },
        { id: "snippet-500-1", title: "No id", content: "" },
        { id: "snippet-500-2", title: "Empty id", content: "x" },
        { id: "snippet-500-3", title: "Number id", content: "y" },
        { id: "snippet-1-a", title: "Same id", content: "z" },
      ],
    ],
  ];
  for (const [stored, list] of cases) assert.deepEqual(readSnippets(stored, 500, warn), list, String(stored));
  assert.deepEqual(warnings, ["Failed to load snippets."], "only the unreadable value warns");
  const list = readSnippets(cases.at(-1)[0], 500, warn);
  assert.deepEqual(readSnippets(storedSnippets(list), 900, warn), list, "a stored list reads back as it was");
});

test("a new id holds the time and a random base-36 part", () => {
  assert.equal(newSnippetId(1700000000000, 0.5), "snippet-1700000000000-i");
  assert.match(newSnippetId(Date.now(), Math.random()), /^snippet-\d+-[0-9a-z]+$/);
});

test("save and delete change the opened entry only, even beside one with the same id", () => {
  const list = [
    { id: "same", title: "First", content: "1" },
    { id: "same", title: "Second", content: "2" },
    { id: "other", title: "Third", content: "3" },
  ];
  const frozen = JSON.stringify(list);
  const newId = () => "snippet-9-z";
  assert.deepEqual(savedSnippets(list, list[1], "  Renamed ", "two\n  lines ", newId), [
    list[0],
    { id: "same", title: "Renamed", content: "two\n  lines " },
    list[2],
  ]);
  assert.deepEqual(savedSnippets(list, null, "New", "", newId), [...list, { id: "snippet-9-z", title: "New", content: "" }]);
  assert.equal(savedSnippets(list, list[0], "   ", "x", newId), null, "a blank title is refused");
  assert.deepEqual(deletedSnippets(list, list[1]), [list[0], list[2]]);
  assert.equal(JSON.stringify(list), frozen, "the list itself is left as it was");
});
