import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { ManualClock } from "./testing/clock.mjs";

const windows = await load("../documents/windows.ts");

test("window ids and labels", () => {
  assert.equal(windows.newWindowId(1700000000123, 0.5), "1700000000123-i");
  const cases = [
    // id, detached label, preview label
    ["1700-abc", "detached-1700-abc", "tab-preview-1700-abc"],
    ["17.5 x/y", "detached-17-5-x-y", "tab-preview-17-5-x-y"],
    ["a_b-C9", "detached-a_b-C9", "tab-preview-a_b-C9"],
    ["é", "detached--", "tab-preview--"],
  ];
  for (const [id, detached, preview] of cases) {
    assert.equal(windows.detachedLabel(id), detached, id);
    assert.equal(windows.previewLabel(id), preview, id);
  }
  for (const [label, editor] of [
    ["main", true],
    ["detached-1", true],
    ["detached-", true],
    ["tab-preview-1", false],
    ["mainx", false],
    ["xdetached-1", false],
  ]) {
    assert.equal(windows.isEditorLabel(label), editor, label);
  }
});

test("a torn-off window's placement", () => {
  const cases = [
    // cursor, outer size, factor, placement
    [{ x: 301, y: 199 }, { width: 1200, height: 900 }, 1, { x: 301, y: 199, width: 1200, height: 900 }],
    [{ x: 301, y: 199 }, { width: 1200, height: 900 }, 2, { x: 151, y: 100, width: 640, height: 450 }],
    [{ x: 10, y: 10 }, { width: 500, height: 300 }, 1, { x: 10, y: 10, width: 640, height: 420 }],
    [{ x: 50, y: 60 }, { width: 2000, height: 1000 }, 0, { x: 50, y: 60, width: 2000, height: 1000 }],
    [{ x: 50, y: 60 }, { width: 2000, height: 1000 }, Number.NaN, { x: 50, y: 60, width: 2000, height: 1000 }],
    [{ x: 3, y: 3 }, { width: 1601, height: 1201 }, 1.5, { x: 2, y: 2, width: 1067, height: 801 }],
  ];
  for (const [cursor, size, factor, expected] of cases) {
    assert.deepEqual(windows.detachedWindowPlacement(cursor, size, factor), expected, JSON.stringify([cursor, size, factor]));
  }
  assert.deepEqual(windows.FALLBACK_PLACEMENT, { width: 1000, height: 720 });
});

test("the preview window's position clamps the press offsets", () => {
  const cases = [
    // offsets, position at cursor (500, 400)
    [[30, 20], { x: 470, y: 380 }],
    [[0, 0], { x: 490, y: 392 }],
    [[-5, 50], { x: 490, y: 364 }],
    [[400, 36], { x: 278, y: 364 }],
    [[222.4, 8.6], { x: 278, y: 391 }],
  ];
  for (const [[offsetX, offsetY], expected] of cases) {
    assert.deepEqual(windows.previewPosition({ x: 500, y: 400 }, offsetX, offsetY), expected, `${offsetX},${offsetY}`);
  }
});

test("the preview page's address carries the title, the dirty flag and the colours in order", () => {
  const values = { "--editor-bg-color": " #101010 ", "--syntax-attribute": "rgb(1, 2, 3)" };
  const url = windows.tabPreviewUrl("a&b é.txt", true, (name) => values[name] ?? "");
  assert.ok(url.startsWith("/tab-preview.html?"));
  const query = new URLSearchParams(url.slice(url.indexOf("?") + 1));
  assert.deepEqual([...query.keys()], ["title", "dirty", "bg", "text", "muted", "accent", "line"]);
  assert.deepEqual(Object.fromEntries(query), {
    title: "a&b é.txt",
    dirty: "true",
    bg: "#101010",
    text: "#BABABA",
    muted: "#7D7D7D",
    accent: "rgb(1, 2, 3)",
    line: "#555555",
  });
  assert.equal(new URLSearchParams(windows.tabPreviewUrl("", false, () => "").split("?")[1]).get("dirty"), "false");
});

test("the window under the cursor: edges count, this window and previews never", () => {
  const frames = [
    { label: "main", position: { x: 0, y: 0 }, size: { width: 1000, height: 700 } },
    { label: "tab-preview-1", position: { x: 1100, y: 100 }, size: { width: 240, height: 44 } },
    { label: "detached-1", position: { x: 1000, y: 50 }, size: { width: 500, height: 500 } },
    { label: "detached-2", position: { x: 1200, y: 80 }, size: { width: 300, height: 300 } },
  ];
  const cases = [
    // cursor, own label, target
    [{ x: 500, y: 300 }, "detached-1", "main"],
    [{ x: 500, y: 300 }, "main", null],
    [{ x: 1000, y: 700 }, "detached-2", "main"],
    [{ x: 1001, y: 550 }, "detached-2", "detached-1"],
    [{ x: 1001, y: 551 }, "detached-2", null],
    [{ x: 1500, y: 550 }, "main", "detached-1"],
    [{ x: 1501, y: 550 }, "main", null],
    [{ x: 1200, y: 110 }, "main", "detached-1"],
    [{ x: 1200, y: 110 }, "detached-1", "detached-2"],
    [{ x: 1110, y: 110 }, "detached-1", null],
    [{ x: -1, y: 0 }, "detached-1", null],
  ];
  for (const [cursor, own, expected] of cases) {
    assert.equal(windows.windowUnderCursor(cursor, frames, own), expected, `${JSON.stringify(cursor)} from ${own}`);
  }
});

test("a claim names a record by its id, the id it was sent with, or its path", () => {
  const records = [
    { id: "a", path: null },
    { id: "b", path: "/w/b.txt" },
    { id: "c", path: "/w/c.txt" },
    { id: "d", path: "/w/B.txt" },
  ];
  const cases = [
    // claim, first named record
    [{ tabId: "a", path: null }, "a"],
    [{ tabId: "new", path: null, sentTabId: "a" }, "a"],
    [{ tabId: "x", path: "/w/c.txt" }, "c"],
    [{ tabId: "x", path: null }, undefined],
    [{ tabId: "x", path: "/w/none.txt" }, undefined],
    // An id wins over an earlier record of the same path.
    [{ tabId: "c", path: "/w/b.txt" }, "c"],
    // Exact paths here: letter case counts.
    [{ tabId: "x", path: "/w/B.txt" }, "d"],
    [{ tabId: "x", path: "/w/b.txt", sentTabId: "" }, "b"],
  ];
  for (const [claim, expected] of cases) {
    const found = windows.claimedRecord(records, { ownerLabel: "main", ...claim }, "exact");
    assert.equal(found?.id, expected, JSON.stringify(claim));
  }
  assert.equal(windows.claimedRecord(records, { ownerLabel: "main", tabId: "x", path: "/W/C.TXT" }, "windows")?.id, "c");
  assert.equal(windows.claimMatches({ id: "z", path: null }, { ownerLabel: "m", tabId: "x", path: null }, "exact"), false);
});

test("dropped paths: the last folder is the workspace, files in order, other kinds passed over", () => {
  const cases = [
    [[], { folder: null, files: [] }],
    [
      [
        { path: "/a.txt", kind: "file" },
        { path: "/d1", kind: "directory" },
        { path: "/gone", kind: "other" },
        { path: "/b.txt", kind: "file" },
        { path: "/d2", kind: "directory" },
      ],
      { folder: "/d2", files: ["/a.txt", "/b.txt"] },
    ],
    [[{ path: "/d1", kind: "directory" }], { folder: "/d1", files: [] }],
    [[{ path: "/x", kind: "other" }], { folder: null, files: [] }],
  ];
  for (const [entries, expected] of cases) assert.deepEqual(windows.splitDroppedPaths(entries), expected);
});

function ownerHost(clock, { answers = [], listenFails = false, sendFails = false } = {}) {
  const state = { handler: null, listening: false, sent: [], logged: [] };
  const host = {
    ownLabel: "detached-1",
    newId: () => "req-1",
    listen: async (handler) => {
      if (listenFails) throw new Error("no listen");
      state.handler = handler;
      state.listening = true;
      return () => {
        state.listening = false;
      };
    },
    send: async (payload) => {
      assert.equal(state.listening, true, "listens before it asks");
      if (sendFails) throw new Error("no send");
      state.sent.push(payload);
      for (const answer of answers) state.handler(answer);
    },
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
    log: (message) => state.logged.push(message),
  };
  return { host, state };
}

test("asking who holds a file: the first matching answer, else none after 180 ms", async () => {
  const cases = [
    // answers, owner, settles at once
    [[{ requestId: "req-1", ownerLabel: "main", path: "/w/a.txt" }], "main", true],
    [
      [
        { requestId: "other", ownerLabel: "x", path: "/w/a.txt" },
        { requestId: "req-1", ownerLabel: "y", path: "/w/b.txt" },
        { requestId: "req-1", ownerLabel: "detached-2", path: "/w/a.txt" },
        { requestId: "req-1", ownerLabel: "main", path: "/w/a.txt" },
      ],
      "detached-2",
      true,
    ],
    [[], null, false],
    [[null, { requestId: "req-1", path: "/w/a.txt" }], null, false],
  ];
  for (const [answers, owner, atOnce] of cases) {
    const clock = new ManualClock();
    const { host, state } = ownerHost(clock, { answers });
    let result;
    const asked = windows.queryFileOwner(host, "/w/a.txt", "exact").then((value) => (result = value));
    await clock.advance(0);
    assert.deepEqual(state.sent, [{ requestId: "req-1", sourceLabel: "detached-1", path: "/w/a.txt" }]);
    if (!atOnce) {
      await clock.advance(179);
      assert.equal(result, undefined, "still waiting at 179 ms");
      await clock.advance(1);
    }
    await asked;
    assert.equal(result, owner, JSON.stringify(answers));
    assert.equal(state.listening, false, "the listener is removed");
    assert.equal(clock.pending, 0, "the timer is cleared");
  }
});

test("asking who holds a file: a failed listen or send is logged and answers none", async () => {
  for (const options of [{ listenFails: true }, { sendFails: true }]) {
    const clock = new ManualClock();
    const { host, state } = ownerHost(clock, options);
    const owner = windows.queryFileOwner(host, "/w/a.txt", "exact");
    await clock.advance(0);
    assert.equal(await owner, null);
    assert.deepEqual(state.logged, ["Failed to query open files in other windows."]);
    assert.equal(state.listening, false);
    assert.equal(clock.pending, 0);
  }
});
