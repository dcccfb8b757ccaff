import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const rows = await load("../tree/tree-rows.ts");
const { TREE_ROW_PX, TREE_PAD_TOP_PX, TREE_OVERSCAN_ROWS } = rows;

const dir = (path) => ({ path, name: path.split("/").at(-1), isDirectory: true, hasChildren: true });
const file = (path) => ({ path, name: path.split("/").at(-1), isDirectory: false, hasChildren: false });
const texts = { loading: "Loading...", emptyFolder: "No files", noSearchResults: "No results" };
const shape = (list) =>
  list.map((row) => (row.kind === "message" ? `${row.level}:${row.text}` : row.kind === "group" ? `[${row.group} ${row.count}]` : `${row.level ?? "r"}:${row.entry.name}${row.expanded ? "/" : ""}`));

function state({ cache = {}, expanded = [], loading = [], showIgnored = false } = {}) {
  return {
    directoryCache: new Map(Object.entries(cache)),
    expandedFolders: new Set(expanded),
    loadingFolders: new Set(loading),
    showIgnoredFolders: showIgnored,
  };
}

test("tree rows: expanded folders nest one level deeper, collapsed ones keep their expanded children for later", () => {
  const cache = {
    "/w": [dir("/w/src"), dir("/w/node_modules"), file("/w/a.txt")],
    "/w/src": [dir("/w/src/deep"), file("/w/src/main.ts")],
    "/w/src/deep": [file("/w/src/deep/x.py")],
    "/w/node_modules": [],
  };
  assert.deepEqual(shape(rows.folderRows(state({ cache, expanded: ["/w", "/w/src", "/w/src/deep"] }), "/w", texts)), [
    "0:src/", "1:deep/", "2:x.py", "1:main.ts", "0:a.txt",
  ]);
  // Collapsing src hides deep's rows, and deep stays expanded in the set.
  assert.deepEqual(shape(rows.folderRows(state({ cache, expanded: ["/w", "/w/src/deep"] }), "/w", texts)), ["0:src", "0:a.txt"]);
  assert.deepEqual(shape(rows.folderRows(state({ cache, expanded: ["/w", "/w/node_modules"], showIgnored: true }), "/w", texts)), [
    "0:src", "0:node_modules/", "1:No files", "0:a.txt",
  ]);
});

test("tree rows: loading, not yet listed, and a folder holding only ignored folders", () => {
  const cases = [
    [{ loading: ["/w"] }, ["0:Loading..."]],
    [{}, []],
    [{ cache: { "/w": [dir("/w/.git"), dir("/w/Build")] } }, ["0:No files"]],
    [{ cache: { "/w": [dir("/w/.git")] }, showIgnored: true }, ["0:.git"]],
    [{ cache: { "/w": [dir("/w/a")], "/w/a": [] }, expanded: ["/w/a"], loading: ["/w/a"] }, ["0:a/", "1:Loading..."]],
  ];
  for (const [given, expected] of cases) assert.deepEqual(shape(rows.folderRows(state(given), "/w", texts)), expected, JSON.stringify(given));
});

test("search rows: both headers with their counts, folders listed only while their group is open", () => {
  const results = [file("/w/a/needle.md"), dir("/w/b/needle"), dir("/w/node_modules"), file("/w/needle.txt")];
  const search = (extra) => shape(rows.searchRows({ results, loading: false, foldersExpanded: false, showIgnoredFolders: false, ...extra }, texts));
  assert.deepEqual(search({}), ["[files 2]", "r:needle.md", "r:needle.txt", "[folders 1]"]);
  assert.deepEqual(search({ foldersExpanded: true }), ["[files 2]", "r:needle.md", "r:needle.txt", "[folders 1]", "r:needle"]);
  assert.deepEqual(search({ results: [dir("/w/x")] }), ["[files 0]", "[folders 1]"]);
  assert.deepEqual(search({ loading: true }), ["0:Loading..."]);
  assert.deepEqual(search({ results: [dir("/w/.git")] }), ["0:No results"]);
});

test("the slice of rows in view keeps a margin on each side and stays inside the list", () => {
  const view = 10 * TREE_ROW_PX;
  const cases = [
    // scrollTop, total, expected slice
    [0, 100_000, [0, 11 + TREE_OVERSCAN_ROWS]],
    [TREE_PAD_TOP_PX + 500 * TREE_ROW_PX, 100_000, [500 - TREE_OVERSCAN_ROWS, 511 + TREE_OVERSCAN_ROWS]],
    [TREE_PAD_TOP_PX + 500 * TREE_ROW_PX + 23, 100_000, [500 - TREE_OVERSCAN_ROWS, 511 + TREE_OVERSCAN_ROWS]],
    [TREE_PAD_TOP_PX + 99_995 * TREE_ROW_PX, 100_000, [99_995 - TREE_OVERSCAN_ROWS, 100_000]],
    [0, 5, [0, 5]],
    [0, 0, [0, 0]],
    // Scrolled past the end of a list that got shorter: nothing negative, nothing past the end.
    [1_000_000, 30, [30, 30]],
  ];
  for (const [scrollTop, total, [start, end]] of cases) assert.deepEqual(rows.rowSlice(scrollTop, view, total), { start, end }, `${scrollTop} of ${total}`);
});

test("revealing a row scrolls to its nearest edge, or not at all when it is in view", () => {
  const view = 10 * TREE_ROW_PX;
  const top = (index) => TREE_PAD_TOP_PX + index * TREE_ROW_PX;
  assert.equal(rows.scrollToShowRow(3, 0, view), 0, "already in view");
  assert.equal(rows.scrollToShowRow(50, 0, view), top(51) - view, "below: its bottom edge at the view's bottom");
  assert.equal(rows.scrollToShowRow(5, top(40), view), top(5), "above: its top edge at the view's top");
});
