import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { ManualClock } from "./testing/clock.mjs";

const session = await load("../documents/session.ts");
const { newTabRecord, copyTabRecord } = await load("../documents/tab-record.ts");

function fixture({ main = true, ids = ["a", "b"], pieceChars } = {}) {
  const clock = new ManualClock();
  const calls = [];
  // staged: the texts sent in pieces, by tab id, as the back end stages them; failPiece: the piece call that fails.
  const state = { tabs: ids.map((id) => newTabRecord({ id, path: `/w/${id}.txt`, text: `text ${id}` })), activeId: ids[0] ?? null, fail: false, captures: 0, gate: null, staged: new Map(), pieces: 0, failPiece: null };
  const host = {
    isMainWindow: () => main,
    tabs: () => state.tabs,
    activeTabId: () => state.activeId,
    captureActiveView: () => {
      state.captures += 1;
    },
    call: async (command, args) => {
      calls.push([command, structuredClone(args)]);
      if (state.gate) await state.gate;
      if (state.fail) throw "Disk full (os error 28)";
      if (command !== "save_session_text_piece") return null;
      if (++state.pieces === state.failPiece) throw "Disk full (os error 28)";
      const before = args.first ? "" : state.staged.get(args.tabId);
      if (before === undefined) throw `The session text of tab ${args.tabId} was not begun.`;
      if (args.start !== Buffer.byteLength(before)) throw `A piece of the session text of tab ${args.tabId} starts at byte ${args.start}, but the staged text ends at byte ${Buffer.byteLength(before)}.`;
      state.staged.set(args.tabId, before + args.text);
      return { bytes: Buffer.byteLength(before + args.text) };
    },
    log: (message) => calls.push(["log", message]),
    setTimer: clock.setTimer,
    clearTimer: clock.clearTimer,
  };
  return { clock, calls, state, saver: new session.SessionSaver(host, pieceChars) };
}

const commands = (calls) => calls.map(([command]) => command);

/// The tabs of the last session save as the store takes them: a staged text
/// in its place, checked against the length the save names.
function savedTabs(f) {
  const [, args] = f.calls.findLast(([command]) => command === "save_open_file_session");
  return args.tabs.map((tab) => {
    if (!("textStaged" in tab)) return tab;
    const { textStaged, ...rest } = tab;
    const text = f.state.staged.get(tab.id);
    assert.equal(Buffer.byteLength(text), textStaged, `the staged text of ${tab.id} whole`);
    return { ...rest, text };
  });
}

test("nothing is saved before the start-up arms the saving, nor in a torn-off window", async () => {
  const f = fixture();
  f.saver.scheduleSessionSave();
  assert.equal(await f.saver.flushSessionSave(), "none");
  await f.clock.advance(1000);
  assert.deepEqual(f.calls, []);

  const torn = fixture({ main: false });
  torn.saver.arm();
  torn.saver.scheduleSessionSave();
  await torn.clock.advance(1000);
  assert.equal(await torn.saver.flushSessionSave(), "none");
  assert.deepEqual(torn.calls, []);
});

test("ten changes within 250 ms lead to one save, 250 ms after the last", async () => {
  const f = fixture();
  f.saver.arm();
  for (let i = 0; i < 10; i++) {
    await f.clock.advance(20);
    f.saver.scheduleSessionSave();
  }
  await f.clock.advance(249);
  assert.deepEqual(f.calls, []);
  await f.clock.advance(1);
  assert.deepEqual(commands(f.calls), ["save_open_file_session"]);
});

test("with nothing stored the first save is full, with every record", async () => {
  const f = fixture();
  f.saver.arm();
  assert.equal(await f.saver.flushSessionSave(), "full");
  const [[command, args]] = f.calls;
  assert.equal(command, "save_open_file_session");
  assert.deepEqual(args.tabs.map((tab) => tab.id), ["a", "b"]);
  assert.deepEqual(args.tabOrder, ["a", "b"]);
  assert.deepEqual(args.paths, ["/w/a.txt", "/w/b.txt"]);
  assert.equal(args.activePath, "/w/a.txt");
  assert.equal(args.activeTabId, "a");
  assert.ok(f.state.captures >= 1, "the active view is captured first");
});

test("what a save after a change sends", async () => {
  const cases = [
    // name, change, kind, ids in tabs, tab order
    ["no change", () => {}, "view", null, null],
    ["scrolling", (s) => { s.tabs[1].scrollTop = 400; s.tabs[1].selectionStart = 3; }, "view", null, null],
    ["switching tabs", (s) => { s.activeId = "b"; }, "view", null, null],
    ["typing in one tab", (s) => { s.tabs[1].text += "!"; }, "full", ["b"], ["a", "b"]],
    ["changing a line ending", (s) => { s.tabs[0].lineEnding = "\r\n"; }, "full", ["a"], ["a", "b"]],
    ["a new fingerprint", (s) => { s.tabs[0].diskFingerprint = { length: 3, modifiedMs: 9 }; }, "full", ["a"], ["a", "b"]],
    ["reordering", (s) => { s.tabs.reverse(); }, "full", [], ["b", "a"]],
    ["a new tab", (s) => { s.tabs.push(newTabRecord({ id: "c" })); }, "full", ["c"], ["a", "b", "c"]],
    ["closing a tab", (s, saver) => { s.tabs.splice(0, 1); saver.releaseTabs(new Set(["a"])); }, "full", [], ["b"]],
  ];
  for (const [name, change, kind, tabs, order] of cases) {
    const f = fixture();
    f.saver.setSnapshot(f.state.tabs);
    f.saver.arm();
    change(f.state, f.saver);
    assert.equal(await f.saver.flushSessionSave(), kind, name);
    const [[command, args]] = f.calls;
    if (kind === "view") {
      assert.equal(command, "save_open_file_session_view_state", name);
      assert.deepEqual(args.tabs, f.state.tabs.map(({ id, scrollTop, scrollLeft, selectionStart, selectionEnd }) => ({ id, scrollTop, scrollLeft, selectionStart, selectionEnd })), `${name}: every record's view`);
      assert.equal(args.activeTabId, f.state.activeId, name);
    } else {
      assert.equal(command, "save_open_file_session", name);
      assert.deepEqual(args.tabs.map((tab) => tab.id), tabs, `${name}: tabs`);
      assert.deepEqual(args.tabOrder, order, `${name}: order`);
    }
  }
});

test("a tab scrolled and selected in within the save of another tab's text gets its view stored", async () => {
  const f = fixture();
  f.saver.setSnapshot(f.state.tabs);
  f.saver.arm();
  // Typing in a, then switching to b and selecting and scrolling there, all within one save's delay.
  f.state.tabs[0].text += "!";
  f.state.activeId = "b";
  Object.assign(f.state.tabs[1], { scrollTop: 600, selectionStart: 0, selectionEnd: 4 });
  assert.equal(await f.saver.flushSessionSave(), "full");
  assert.deepEqual(commands(f.calls), ["save_open_file_session", "save_open_file_session_view_state"]);
  assert.deepEqual(f.calls[0][1].tabs.map((tab) => tab.id), ["a"], "only the changed text is sent");
  assert.deepEqual(f.calls[1][1].tabs.find((tab) => tab.id === "b"), { id: "b", scrollTop: 600, scrollLeft: 0, selectionStart: 0, selectionEnd: 4 });
  assert.equal(f.calls[1][1].activeTabId, "b");

  // Once stored, a text change alone sends no view save; a failed view save makes the next full save send the views again.
  f.state.tabs[0].text += "?";
  await f.saver.flushSessionSave();
  assert.deepEqual(commands(f.calls).slice(2), ["save_open_file_session"]);
  f.state.tabs[1].scrollTop = 0;
  f.state.fail = true;
  assert.equal(await f.saver.flushSessionSave(), "failed");
  assert.deepEqual(f.calls.at(-1), ["log", "Failed to save open file session view state."]);
  f.state.fail = false;
  f.state.tabs[0].text += "!";
  await f.saver.flushSessionSave();
  assert.deepEqual(commands(f.calls).slice(-2), ["save_open_file_session", "save_open_file_session_view_state"]);
});

test("a closed tab is never taken for unchanged, even when the rest matches", async () => {
  const f = fixture({ ids: ["a"] });
  f.saver.setSnapshot(f.state.tabs);
  f.saver.arm();
  f.saver.releaseTabs(new Set(["x"]));
  assert.equal(await f.saver.flushSessionSave(), "full");
  assert.equal(await f.saver.flushSessionSave(), "view", "a matching full save lowers the flag");
});

test("a failed full save keeps the snapshot, so the next one sends the change again", async () => {
  const f = fixture();
  f.saver.setSnapshot(f.state.tabs);
  f.saver.arm();
  f.state.tabs[0].text = "edited";
  f.state.fail = true;
  assert.equal(await f.saver.flushSessionSave(), "failed");
  assert.deepEqual(f.calls.at(-1), ["log", "Failed to save open file session."]);
  f.state.fail = false;
  await f.saver.flushSessionSave();
  assert.deepEqual(f.calls.at(-1)[1].tabs.map((tab) => tab.id), ["a"]);
  assert.equal(await f.saver.flushSessionSave(), "view");
});

test("a change of the tab set during a save leads to another full save", async () => {
  const f = fixture();
  f.saver.arm();
  let open;
  f.state.gate = new Promise((resolve) => (open = resolve));
  const first = f.saver.flushSessionSave();
  const second = f.saver.flushSessionSave();
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(f.calls.length, 1, "saves run one after another");
  f.state.tabs.push(newTabRecord({ id: "c" }));
  f.state.gate = null;
  open();
  assert.equal(await first, "full");
  assert.equal(await second, "full");
  assert.deepEqual(f.calls[1][1].tabs.map((tab) => tab.id), ["a", "b", "c"], "the first save did not count");
});

test("the guide tab is never saved; with it active the session's active record is its source", async () => {
  const f = fixture({ ids: ["a", "b"] });
  const guide = { ...newTabRecord({ id: "guide" }), markdownGuide: { scrollTop: 0, sourceTabId: "b" } };
  f.state.tabs.splice(1, 0, guide);
  f.state.activeId = "guide";
  f.saver.arm();
  await f.saver.flushSessionSave();
  const [[, args]] = f.calls;
  assert.deepEqual(args.tabOrder, ["a", "b"]);
  assert.equal(args.activeTabId, "b");
  assert.equal(args.activePath, "/w/b.txt");
  guide.markdownGuide.sourceTabId = "gone";
  assert.equal(session.sessionRecords(f.state.tabs, "guide").active.id, "b", "else the last saved record");
});

test("records with bad numbers are sent in a form the back end accepts", async () => {
  const f = fixture({ ids: ["a"] });
  Object.assign(f.state.tabs[0], { scrollTop: NaN, selectionEnd: 1e9, selectionStart: 1.5 });
  f.saver.arm();
  await f.saver.flushSessionSave();
  const [tab] = f.calls[0][1].tabs;
  assert.deepEqual([tab.scrollTop, tab.selectionStart, tab.selectionEnd], [0, 1, "text a".length]);
});

test("reading the saved session", () => {
  const cases = [
    [null, null],
    ["x", null],
    [{ openPaths: null }, null],
    [{}, null],
    [{ openPaths: ["/w/a", "", 3, "\\\\?\\C:\\b"], activePath: "/w/a", sessionTabs: [{ id: "a" }], activeTabId: "a" },
      { paths: ["/w/a", "C:\\b"], activePath: "/w/a", tabs: [{ id: "a" }], activeTabId: "a" }],
    [{ openPaths: [], activePath: 4, sessionTabs: {}, activeTabId: null }, { paths: [], activePath: null, tabs: [], activeTabId: null }],
  ];
  for (const [reply, expected] of cases) assert.deepEqual(session.readSavedSession(reply), expected, JSON.stringify(reply));
});

test("the view-only comparison reads older snapshot entries with their defaults", () => {
  const record = newTabRecord({ id: "a", text: "x", lineEnding: "\r\n" });
  const stored = copyTabRecord(record);
  const cases = [
    [{ ...stored }, true],
    [{ ...stored, savedLineEnding: undefined }, true],
    [{ ...stored, encoding: undefined, savedEncoding: undefined }, true],
    [{ ...stored, lightweightMode: undefined }, true],
    [{ ...stored, scrollTop: 50, selectionEnd: 1 }, true],
    [{ ...stored, lineEnding: undefined }, false],
    [{ ...stored, title: "Other" }, false],
    [{ ...stored, diskFingerprint: { length: 1, modifiedMs: null } }, false],
  ];
  for (const [entry, same] of cases) assert.equal(session.sameStoredContent(record, entry), same, JSON.stringify(entry));
});

test("a saved text equal to the text is sent once, named by savedTextIsText; a different one is sent as it is", async () => {
  const f = fixture();
  f.state.tabs[1].text = "edited b";
  f.saver.arm();
  assert.equal(await f.saver.flushSessionSave(), "full");
  const [[, args]] = f.calls;
  const [clean, dirty] = args.tabs;
  assert.equal(clean.text, "text a");
  assert.equal("savedText" in clean, false);
  assert.equal(clean.savedTextIsText, true);
  assert.equal(dirty.text, "edited b");
  assert.equal(dirty.savedText, "text b");
  assert.equal("savedTextIsText" in dirty, false);
  // The record itself keeps both texts.
  assert.equal(f.state.tabs[0].savedText, "text a");
});

test("a saved text the store already holds is not sent again; after a failed save every saved text is sent", async () => {
  const f = fixture({ ids: ["a"] });
  const record = f.state.tabs[0];
  const lastTab = () => f.calls.filter(([command]) => command === "save_open_file_session").at(-1)[1].tabs[0];
  f.saver.arm();
  record.text = "edit 1";
  await f.saver.flushSessionSave();
  assert.equal(lastTab().savedText, "text a", "the first save sends the saved text");
  record.text = "edit 2";
  await f.saver.flushSessionSave();
  assert.equal("savedText" in lastTab(), false);
  assert.equal(lastTab().savedTextKept, true, "the next one names it kept");
  assert.equal(lastTab().text, "edit 2");

  // A new saved text (the file was saved) is sent once.
  record.savedText = "saved 2";
  record.text = "edit 3";
  await f.saver.flushSessionSave();
  assert.equal(lastTab().savedText, "saved 2");

  f.state.fail = true;
  record.text = "edit 4";
  assert.equal(await f.saver.flushSessionSave(), "failed");
  assert.equal(lastTab().savedTextKept, true);
  f.state.fail = false;
  assert.equal(await f.saver.flushSessionSave(), "full");
  assert.equal(lastTab().savedText, "saved 2", "after a failure the saved text is sent again");
  assert.equal("savedTextKept" in lastTab(), false);

  // Restored records: the store holds their saved texts.
  const restored = fixture({ ids: ["r"] });
  restored.state.tabs[0].savedText = "on disk";
  restored.saver.setSnapshot(restored.state.tabs.map(copyTabRecord));
  restored.saver.arm();
  restored.state.tabs[0].text = "typed";
  await restored.saver.flushSessionSave();
  assert.equal(restored.calls[0][1].tabs[0].savedTextKept, true);
});

test("a large unchanged file is saved without its text; once edited its text is sent with its saved text named the file's", async () => {
  const large = "x".repeat(session.TEXT_ON_DISK_MIN_CHARS);
  const fingerprint = { length: large.length, modifiedMs: 5 };
  const f = fixture({ ids: [] });
  f.state.tabs = [
    newTabRecord({ id: "big", path: "/w/big.log", text: large, diskFingerprint: fingerprint, lightweightMode: true }),
    // Each of these keeps its text in the store.
    newTabRecord({ id: "short", path: "/w/short.log", text: large.slice(1), diskFingerprint: fingerprint }),
    newTabRecord({ id: "untitled", text: large }),
    newTabRecord({ id: "unread", path: "/w/unread.log", text: large }),
    newTabRecord({ id: "crlf", path: "/w/crlf.log", text: large, savedLineEnding: "\r\n", diskFingerprint: fingerprint }),
  ];
  f.state.activeId = "big";
  f.saver.arm();
  assert.equal(await f.saver.flushSessionSave(), "full");
  const sent = savedTabs(f);
  const { text, savedText, ...fields } = copyTabRecord(f.state.tabs[0]);
  assert.deepEqual(sent[0], { ...fields, textOnDisk: true }, "no text of the unchanged file, every other field");
  assert.deepEqual(sent[0].diskFingerprint, fingerprint);
  for (const tab of sent.slice(1)) assert.ok(!("textOnDisk" in tab) && tab.text.length > 0, tab.id);

  // Edited: the saved text is the file's, so the text goes alone, each time.
  for (const typed of [large + "!", large + "!?"]) {
    f.state.tabs[0].text = typed;
    assert.equal(await f.saver.flushSessionSave(), "full");
    const [edited] = savedTabs(f);
    const { savedText, ...rest } = copyTabRecord(f.state.tabs[0]);
    assert.deepEqual(edited, { ...rest, savedTextOnDisk: true }, typed.slice(-2));
  }
  // Back to the file's text: stored without it once more.
  f.state.tabs[0].text = large;
  await f.saver.flushSessionSave();
  assert.equal(f.calls.at(-1)[1].tabs[0].textOnDisk, true);
});

test("a saved text is named the file's only when it is a large file's with its fingerprint; one the store holds is kept", async () => {
  const large = "x".repeat(session.TEXT_ON_DISK_MIN_CHARS);
  const fingerprint = { length: large.length, modifiedMs: 5 };
  const edited = (fields) => newTabRecord({ path: "/w/big.log", savedText: large, text: large + "!", diskFingerprint: fingerprint, ...fields });
  const cases = [
    ["a large file's saved text", edited({}), undefined, "savedTextOnDisk"],
    ["with another line ending and encoding chosen", edited({ lineEnding: "\r\n", encoding: "utf-8-bom", savedLineEnding: "\n", savedEncoding: "utf-8" }), undefined, "savedTextOnDisk"],
    ["the store holds it", edited({}), large, "savedTextKept"],
    ["no fingerprint", edited({ diskFingerprint: null }), undefined, "savedText"],
    ["no path", edited({ path: null }), undefined, "savedText"],
    ["a small saved text", edited({ savedText: large.slice(1) }), undefined, "savedText"],
  ];
  for (const [what, record, stored, form] of cases) {
    const sent = session.sessionTab(copyTabRecord(record), stored);
    assert.equal(sent.text, record.text, what);
    assert.deepEqual(["savedText", "savedTextKept", "savedTextOnDisk", "savedTextIsText"].filter((key) => key in sent), [form], what);
    if (form === "savedText") assert.equal(sent.savedText, record.savedText, what);
  }
});

test("after a failed save a large file's saved text is still named the file's, never sent", async () => {
  const large = "x".repeat(session.TEXT_ON_DISK_MIN_CHARS);
  const f = fixture({ ids: [] });
  f.state.tabs = [newTabRecord({ id: "big", path: "/w/big.log", text: large, diskFingerprint: { length: 1, modifiedMs: 1 } })];
  f.state.activeId = "big";
  f.saver.arm();
  await f.saver.flushSessionSave();
  f.state.tabs[0].text = large + "!";
  f.state.fail = true;
  assert.equal(await f.saver.flushSessionSave(), "failed");
  f.state.fail = false;
  assert.equal(await f.saver.flushSessionSave(), "full");
  const [sent] = savedTabs(f);
  assert.equal(sent.savedTextOnDisk, true);
  assert.ok(!("savedText" in sent));
});

test("a piece ends at most its size on, never between the halves of a surrogate pair", async () => {
  const { pieceEnd } = await load("../documents/session-pieces.ts");
  const pair = "\u{1F600}";
  const cases = [
    ["ASCII", "abcdef", 0, 4, 4],
    ["the text's end", "abcdef", 4, 4, 6],
    ["a pair across the edge", "abc" + pair + "d", 0, 4, 3],
    ["a pair just before the edge", "ab" + pair + "cd", 0, 4, 4],
    ["a piece of one unit at a pair takes the pair", pair + "x", 0, 1, 2],
    ["a lone high half at the text's end", "ab\uD83D", 0, 3, 3],
  ];
  for (const [what, text, start, size, end] of cases) assert.equal(pieceEnd(text, start, size), end, what);
});

test("a text of the piece size or more goes ahead in pieces, whole characters each, and the save names it by its bytes", async () => {
  const f = fixture({ ids: [], pieceChars: 4 });
  const text = "ab\u{1F600}cd\u00e9\u20ac\u{1F601}xyz";
  f.state.tabs = [newTabRecord({ id: "long", text }), newTabRecord({ id: "short", text: "abc" })];
  f.state.activeId = "long";
  f.saver.arm();
  assert.equal(await f.saver.flushSessionSave(), "full");
  const pieces = f.calls.filter(([command]) => command === "save_session_text_piece").map(([, args]) => args);
  assert.deepEqual(pieces.map((piece) => piece.first), [true, ...pieces.slice(1).map(() => false)]);
  // Each piece starts at the bytes of the pieces before it.
  assert.deepEqual(pieces.map((piece) => piece.start), pieces.map((_, i) => Buffer.byteLength(pieces.slice(0, i).map((p) => p.text).join(""))));
  assert.ok(pieces.every((piece) => piece.tabId === "long" && piece.text.length <= 4 && piece.text.length > 0 && piece.text === piece.text.toWellFormed()), "whole characters in every piece");
  assert.equal(pieces.map((piece) => piece.text).join(""), text);
  assert.deepEqual(commands(f.calls).at(-1), "save_open_file_session");
  const [long, short] = f.calls.at(-1)[1].tabs;
  assert.equal(long.textStaged, Buffer.byteLength(text));
  assert.ok(!("text" in long));
  assert.equal(short.text, "abc", "a short text goes in the save itself");
  assert.deepEqual(savedTabs(f).map((tab) => tab.text), [text, "abc"]);

  // A piece that fails fails the save before it is sent; the next save sends the text again from its start.
  f.state.tabs[0].text = text + "!";
  f.state.failPiece = f.state.pieces + 2;
  const before = f.calls.length;
  assert.equal(await f.saver.flushSessionSave(), "failed");
  assert.ok(!commands(f.calls.slice(before)).includes("save_open_file_session"), "no save names a text cut short");
  assert.deepEqual(f.calls.at(-1), ["log", "Failed to save open file session."]);
  assert.equal(await f.saver.flushSessionSave(), "full");
  assert.deepEqual(savedTabs(f).map((tab) => tab.text), [text + "!"]);
});

test("records restored without their texts read them from their files", async () => {
  const { sanitizeTabRecord } = await load("../documents/tab-record.ts");
  const stored = [
    { id: "a", path: "/w/a.txt", text: "", savedTextIsText: true, textOnDisk: true, lineEnding: "\r\n", selectionStart: 4, selectionEnd: 99, diskFingerprint: { length: 1, modifiedMs: 1 } },
    { id: "gone", path: "/w/gone.txt", text: "", textOnDisk: true },
    { id: "kept", path: "/w/kept.txt", text: "stored", selectionStart: 2 },
    { id: "nopath", text: "", textOnDisk: true },
  ];
  const records = stored.map((value) => sanitizeTabRecord(value));
  const reads = stored.map((value, i) => session.textToRead(value, records[i])).filter(Boolean);
  assert.deepEqual(reads.map((read) => read.record.id), ["a", "gone"]);
  const log = [];
  const files = { "/w/a.txt": "\uFEFFone\r\ntwo\r\n" };
  const failed = await session.readRestoredTexts(reads, {
    fingerprint: async (path) => (files[path] ? { length: 13, modifiedMs: 7 } : Promise.reject("No such file or directory (os error 2)")),
    readText: async (path) => files[path],
    log: (message) => log.push(message),
  });
  assert.deepEqual([...failed], ["gone"]);
  assert.deepEqual(log, ["Failed to restore /w/gone.txt from its file."]);
  const [a] = records;
  assert.equal(a.text, "one\ntwo\n");
  assert.equal(a.savedText, a.text);
  assert.equal(a.lineEnding, "\r\n", "the stored line ending stays");
  assert.deepEqual(a.diskFingerprint, { length: 13, modifiedMs: 7 }, "the fingerprint of what was read");
  assert.deepEqual([a.selectionStart, a.selectionEnd], [4, 8], "the stored selection, within the text read");
  assert.equal(records[2].text, "stored");
});

test("a record stored with its text alone takes its saved text from its file while the file is as its fingerprint says; otherwise it keeps its text and counts as changed", async () => {
  const { sanitizeTabRecord, isTabDirty } = await load("../documents/tab-record.ts");
  const stored = { length: 13, modifiedMs: 7 };
  const entry = (id, path, fields = {}) => ({ id, path, text: "one\ntwo!\n", savedTextOnDisk: true, lineEnding: "\r\n", savedLineEnding: "\r\n", encoding: "utf-8-bom", savedEncoding: "utf-8-bom", selectionStart: 4, selectionEnd: 99, diskFingerprint: stored, ...fields });
  const file = "\uFEFFone\r\ntwo\r\n";
  // Each case: the file's fingerprints in the order asked, and whether its text is read.
  const cases = [
    { what: "unchanged", entry: entry("a", "/w/a.txt"), prints: [stored, stored], savedText: "one\ntwo\n" },
    { what: "changed on disk", entry: entry("b", "/w/b.txt"), prints: [{ length: 14, modifiedMs: 9 }], savedText: "" },
    { what: "changed while read", entry: entry("c", "/w/c.txt"), prints: [stored, { length: 13, modifiedMs: 8 }], savedText: "" },
    { what: "gone", entry: entry("d", "/w/d.txt"), prints: [], savedText: "" },
    { what: "unreadable", entry: entry("e", "/w/e.txt"), prints: [stored, stored], unreadable: true, savedText: "" },
    { what: "no path", entry: entry("f", null), prints: [], savedText: "" },
  ];
  for (const c of cases) {
    const record = sanitizeTabRecord(c.entry);
    const read = session.textToRead(c.entry, record);
    assert.equal(read?.part, "savedText", c.what);
    const prints = [...c.prints];
    const log = [];
    const failed = await session.readRestoredTexts([read], {
      fingerprint: async () => (prints.length > 0 ? prints.shift() : Promise.reject("No such file or directory (os error 2)")),
      readText: async () => (c.unreadable ? Promise.reject("The file is not valid UTF-8.") : file),
      log: (message) => log.push(message),
    });
    assert.equal(failed.size, 0, `${c.what}: the record stays`);
    assert.equal(record.text, "one\ntwo!\n", `${c.what}: the text stays`);
    assert.deepEqual([record.selectionStart, record.selectionEnd], [4, 9], `${c.what}: the selection stays`);
    assert.equal(record.savedText, c.savedText, c.what);
    assert.equal(isTabDirty(record), true, `${c.what}: the record counts as changed`);
    assert.deepEqual([record.savedLineEnding, record.savedEncoding], ["\r\n", "utf-8-bom"], `${c.what}: the saved format stays`);
    if (c.savedText !== "") {
      assert.deepEqual(record.diskFingerprint, stored, c.what);
      assert.deepEqual(log, [], c.what);
    } else {
      assert.equal(record.diskFingerprint, null, `${c.what}: no fingerprint, so the check after the restore reads the file`);
      assert.deepEqual(log, [`Failed to restore the saved text of ${c.entry.path ?? "Untitled"} from its file.`], c.what);
    }
  }
});
