import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const { TabList } = await load("../documents/tab-list.ts");
const { newTabRecord } = await load("../documents/tab-record.ts");

function listOf(ids, rule = "exact") {
  const list = new TabList(rule);
  for (const id of ids) list.append(newTabRecord({ id, path: `/w/${id}.txt` }));
  list.activeTabId = ids[0] ?? null;
  return list;
}

const order = (list) => list.tabs.map((record) => record.id).join("");

test("reordering", () => {
  const cases = [
    // id, target, after, order, moved
    ["a", "c", true, "bca", true],
    ["a", "c", false, "bac", true],
    ["c", "a", false, "cab", true],
    ["c", "a", true, "acb", true],
    ["b", "a", true, "abc", false],
    ["b", "c", false, "abc", false],
    ["b", "b", true, "abc", false],
    ["x", "a", true, "abc", false],
    ["a", "x", true, "abc", false],
  ];
  for (const [id, target, after, expected, moved] of cases) {
    const list = listOf(["a", "b", "c"]);
    assert.equal(list.move(id, target, after), moved, `${id} ${after ? "after" : "before"} ${target}`);
    assert.equal(order(list), expected, `${id} ${after ? "after" : "before"} ${target}`);
  }
});

test("closing activates the left neighbour, or the new first tab", () => {
  const cases = [
    // active, closed, next active, order
    ["a", "a", "b", "bc"],
    ["b", "b", "a", "ac"],
    ["c", "c", "b", "ab"],
    ["a", "c", "a", "ab"],
    ["c", "a", "c", "bc"],
  ];
  for (const [active, closed, next, rest] of cases) {
    const list = listOf(["a", "b", "c"]);
    list.activeTabId = active;
    const removed = list.remove(closed);
    assert.equal(removed.wasActive, active === closed);
    assert.equal(list.activeTabId, next, `close ${closed} with ${active} active`);
    assert.equal(order(list), rest);
  }
  const single = listOf(["a"]);
  single.remove("a");
  assert.equal(single.activeTabId, null);
  assert.equal(single.remove("a"), null);
});

test("finding a record by path follows the platform's identity", () => {
  const exact = new TabList("exact");
  exact.append(newTabRecord({ id: "upper", path: "/w/Readme.md" }));
  exact.append(newTabRecord({ id: "lower", path: "/w/readme.md" }));
  assert.equal(exact.findByPath("/w/readme.md").id, "lower");
  assert.equal(exact.findByPath("/w/Readme.md").id, "upper");
  assert.equal(exact.findByPath("/w/README.md"), undefined);

  const windows = new TabList("windows");
  windows.append(newTabRecord({ id: "one", path: "C:\\w\\Readme.md" }));
  assert.equal(windows.findByPath("c:\\W\\readme.MD").id, "one");
  assert.equal(windows.findByPath("C:/w/Readme.md"), undefined);
});

test("the records under a deleted folder", () => {
  const list = new TabList("exact");
  for (const [id, path] of [["a", "/w/src/a.txt"], ["b", "/w/Src/b.txt"], ["c", "/w/src"], ["d", null], ["e", "/w/srcs/e.txt"]]) {
    list.append(newTabRecord({ id, path }));
  }
  assert.deepEqual(list.recordsUnderPath("/w/src/").map((record) => record.id), ["a", "c"]);
  assert.deepEqual(list.recordsUnderPath("/w/Src").map((record) => record.id), ["b"]);
});
