import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { answerTextPiece } from "./testing/text-pieces.mjs";

const { DocumentFiles, FRAME_BEFORE_LOAD_CHARS } = await load("../documents/opening.ts");
const { TabList } = await load("../documents/tab-list.ts");
const { FingerprintCache } = await load("../documents/fingerprints.ts");
const { newTabRecord } = await load("../documents/tab-record.ts");

// A fake disk answering the file commands as the back end does, and a
// window whose records live in a real tab list.
function fixture() {
  const disk = new Map();
  const log = [];
  const alerts = [];
  const calls = [];
  let clock = 5000;
  const state = { saveAnswers: [], largeAnswer: "normal", otherWindowHolds: new Set(), onRead: null, writeError: null };
  const touch = (path) => disk.get(path) && (disk.get(path).modifiedMs = (clock += 7));
  const host = {
    call: async (command, args) => {
      calls.push(command);
      const file = disk.get(args.path);
      switch (command) {
        case "file_byte_length":
          if (!file || state.sizeFails) throw "Path is not a file.";
          return file.size ?? Buffer.byteLength(file.text);
        case "file_fingerprint":
          if (!file) throw "No such file or directory (os error 2)";
          return { length: file.size ?? Buffer.byteLength(file.text), modifiedMs: file.modifiedMs };
        case "read_file_text_piece": {
          if (!file) throw "Path is not a file.";
          if (file.binary) throw "Binary files cannot be opened.";
          // As the back end: the fingerprint is taken when the file is opened, then its bytes are read.
          const fingerprint = { length: Buffer.byteLength(file.text), modifiedMs: file.modifiedMs };
          if (args.start === 0) state.onRead?.(args.path);
          return answerTextPiece(Buffer.from(file.text, "utf8"), fingerprint, args);
        }
        case "write_file_text":
          if (state.writeError) throw state.writeError;
          disk.set(args.path, { text: args.contents, modifiedMs: (clock += 7) });
          return null;
      }
      throw `Command ${command} not found`;
    },
    openDialog: async () => state.openAnswer ?? null,
    saveDialog: async (defaultPath) => {
      log.push(["save dialog", defaultPath]);
      return state.saveAnswers.shift() ?? null;
    },
    alert: (message) => alerts.push(message),
    log: (message) => log.push(["log", message]),
    shownByOtherWindow: async (path) => {
      log.push(["other windows asked", calls.slice()]);
      return state.otherWindowHolds.has(path);
    },
    askLargeFileMode: async (path, size) => {
      log.push(["large", path, size]);
      return state.largeAnswer;
    },
    binaryFileText: () => "This file appears to be binary or is not supported as text.",
    showLoader: () => log.push(["loader", true]),
    hideLoader: () => log.push(["loader", false]),
    afterNextFrame: async () => log.push(["frame", calls.at(-1), tabs.length]),
  };
  const tabs = new TabList("exact");
  const docs = {
    tabs,
    activateTab: (id) => {
      tabs.activeTabId = id;
      log.push(["activate", id]);
    },
    addRecord: (record) => {
      tabs.append(record);
      tabs.activeTabId = record.id;
    },
    syncActiveFromEditor: () => log.push(["sync"]),
    previewShowing: () => false,
    captureViewSnapshot: () => ({ scrollTop: 42 }),
    restoreViewSnapshot: (record, snapshot) => log.push(["restore view", snapshot.scrollTop]),
    afterSave: (record, pathChanged) => log.push(["after save", pathChanged]),
    scheduleSessionSave: () => log.push(["session"]),
  };
  const cache = new FingerprintCache("exact");
  const files = new DocumentFiles(host, docs, cache);
  const put = (path, text, extra = {}) => disk.set(path, { text, modifiedMs: (clock += 7), ...extra });
  return { disk, log, alerts, calls, state, tabs, cache, files, put, touch };
}

test("opening a file makes one clean record with its encoding, line ending and fingerprint", async () => {
  const f = fixture();
  f.put("/w/a.txt", "\uFEFFone\r\ntwo\r\n");
  await f.files.openFilePath("/w/a.txt");
  const [record] = f.tabs.tabs;
  assert.deepEqual(
    [record.path, record.text, record.savedText, record.encoding, record.savedEncoding, record.lineEnding, record.savedLineEnding, record.lightweightMode],
    ["/w/a.txt", "one\ntwo\n", "one\ntwo\n", "utf-8-bom", "utf-8-bom", "\r\n", "\r\n", false],
  );
  assert.deepEqual(record.diskFingerprint, { length: 13, modifiedMs: f.disk.get("/w/a.txt").modifiedMs });
  assert.deepEqual(f.cache.get("/w/a.txt"), record.diskFingerprint);
  assert.equal(f.tabs.activeTabId, record.id);
});

test("the fingerprint is the one taken before the read, and comes with it", async () => {
  const f = fixture();
  f.put("/w/a.txt", "before");
  const before = f.disk.get("/w/a.txt").modifiedMs;
  f.state.onRead = (path) => f.touch(path);
  await f.files.openFilePath("/w/a.txt");
  assert.equal(f.tabs.tabs[0].diskFingerprint.modifiedMs, before, "a change during the read stays visible to the next check");
  assert.deepEqual(f.calls, ["file_byte_length", "read_file_text_piece"], "no command of its own asks the fingerprint");
});

test("a path already open activates its tab; another letter case is another file", async () => {
  const f = fixture();
  f.put("/w/Notes.txt", "upper");
  f.put("/w/notes.txt", "lower");
  await f.files.openFilePath("/w/Notes.txt");
  const first = f.tabs.tabs[0];
  first.text = "unsaved edit";
  await f.files.openFilePath("/w/notes.txt");
  assert.equal(f.tabs.length, 2);
  await f.files.openFilePath("/w/Notes.txt");
  assert.equal(f.tabs.length, 2);
  assert.equal(f.tabs.activeTabId, first.id);
  assert.equal(first.text, "unsaved edit", "not read again");
});

test("a file another window holds is shown there", async () => {
  const f = fixture();
  f.put("/w/a.txt", "x");
  f.state.otherWindowHolds.add("/w/a.txt");
  await f.files.openFilePath("/w/a.txt");
  assert.equal(f.tabs.length, 0);
  assert.ok(!f.calls.includes("read_file_text_piece"));
  assert.ok(!f.log.some(([kind]) => kind === "loader" || kind === "large"), "no loader and no question");
});

test("the size is asked while the other windows are, and a failed size query opens the file normally", async () => {
  const f = fixture();
  f.put("/w/a.txt", "text");
  await f.files.openFilePath("/w/a.txt");
  assert.deepEqual(f.log.find(([kind]) => kind === "other windows asked"), ["other windows asked", ["file_byte_length"]]);
  const g = fixture();
  g.put("/w/b.txt", "text");
  g.state.sizeFails = true;
  await g.files.openFilePath("/w/b.txt");
  assert.equal(g.tabs.tabs[0]?.text, "text");
  assert.ok(!g.log.some(([kind]) => kind === "large"));
});

test("every refusal shows the one alert with the base name", async () => {
  const cases = [
    ["binary", (f) => f.put("/w/data.bin", "", { binary: true }), "/w/data.bin", "data.bin"],
    ["missing", () => {}, "/w/gone.txt", "gone.txt"],
  ];
  for (const [name, setup, path, shown] of cases) {
    const f = fixture();
    setup(f);
    await f.files.openFilePath(path);
    assert.equal(f.tabs.length, 0, name);
    assert.deepEqual(f.alerts, [`This file appears to be binary or is not supported as text.\n\n${shown}`], name);
    const loader = f.log.filter(([kind]) => kind === "loader").map(([, on]) => on);
    assert.deepEqual(loader, [true, false], `${name}: the loader is hidden again`);
  }
});

test("large files ask how to open them", async () => {
  const cases = [
    // size, answer, asked, records, light mode
    [3145727, "lightweight", false, 1, false],
    [3145728, "lightweight", true, 1, true],
    [3145728, "normal", true, 1, false],
    [3145728, null, true, 0, null],
  ];
  for (const [size, answer, asked, count, light] of cases) {
    const f = fixture();
    f.put("/w/big.log", "x", { size });
    f.state.largeAnswer = answer;
    await f.files.openFilePath("/w/big.log");
    assert.equal(f.log.some(([kind]) => kind === "large"), asked, `${size} asked`);
    assert.equal(f.tabs.length, count, `${size} ${answer}`);
    if (count) assert.equal(f.tabs.tabs[0].lightweightMode, light);
    if (answer === null) assert.deepEqual(f.alerts, [], "cancel shows nothing");
  }
});

test("a very large text read in light mode is loaded a frame after it arrived", async () => {
  const cases = [
    // answer, length of the text, waits a frame
    ["lightweight", FRAME_BEFORE_LOAD_CHARS, true],
    ["lightweight", FRAME_BEFORE_LOAD_CHARS - 1, false],
    ["normal", FRAME_BEFORE_LOAD_CHARS, false],
  ];
  for (const [answer, length, waits] of cases) {
    const f = fixture();
    f.put("/w/big.log", "x".repeat(length), { size: 3145728 });
    f.state.largeAnswer = answer;
    await f.files.openFilePath("/w/big.log");
    const frames = f.log.filter(([kind]) => kind === "frame");
    assert.deepEqual(frames, waits ? [["frame", "read_file_text_piece", 0]] : [], `${answer} ${length}: a frame after the read, before the record`);
    assert.equal(f.tabs.length, 1);
  }
});

test("saving writes the record's encoding and line ending, and takes the saved state", async () => {
  const f = fixture();
  f.put("/w/a.txt", "\uFEFFone\r\ntwo\r\n");
  await f.files.openFilePath("/w/a.txt");
  const record = f.tabs.tabs[0];
  record.text = "one\ntwo\nthree\n";
  assert.equal(await f.files.saveTab(false), true);
  assert.equal(f.disk.get("/w/a.txt").text, "\uFEFFone\r\ntwo\r\nthree\r\n");
  assert.equal(record.savedText, record.text);
  assert.deepEqual(record.diskFingerprint.modifiedMs, f.disk.get("/w/a.txt").modifiedMs, "the new fingerprint");
  assert.ok(f.log.some(([kind, value]) => kind === "restore view" && value === 42), "the view is kept");
  assert.ok(!f.log.some(([kind]) => kind === "save dialog"), "no dialog for a record with a path");
  assert.equal(f.files.saving.size, 0);
});

test("a failed save is reported and leaves the record as it was", async () => {
  const f = fixture();
  f.put("/w/a.txt", "old");
  await f.files.openFilePath("/w/a.txt");
  const record = f.tabs.tabs[0];
  record.text = "new";
  const before = structuredClone(record);
  f.state.writeError = "Permission denied (os error 13)";
  assert.equal(await f.files.saveTab(false), false);
  assert.deepEqual(f.alerts, ["Failed to save file.\n\n/w/a.txt\n\nPermission denied (os error 13)"]);
  assert.deepEqual(record, before);
  assert.equal(f.disk.get("/w/a.txt").text, "old");
});

test("Save As", async () => {
  const f = fixture();
  f.put("/w/a.md", "text");
  await f.files.openFilePath("/w/a.md");
  const record = f.tabs.tabs[0];

  assert.equal(await f.files.saveTab(true), false, "cancelled");
  assert.equal(record.path, "/w/a.md");
  assert.ok(f.log.some(([kind]) => kind === "restore view"));

  f.state.saveAnswers.push("/w/b.txt");
  assert.equal(await f.files.saveTab(true), true);
  assert.equal(record.path, "/w/b.txt");
  assert.equal(f.cache.get("/w/a.md"), null, "the old path's fingerprint is forgotten");
  assert.deepEqual(record.diskFingerprint.modifiedMs, f.disk.get("/w/b.txt").modifiedMs);
  assert.ok(f.log.some(([kind, changed]) => kind === "after save" && changed === true));

  const untitled = newTabRecord({ text: "fresh" });
  f.tabs.append(untitled);
  f.tabs.activeTabId = untitled.id;
  assert.equal(await f.files.saveTab(false), false, "a record without a path asks, and cancelling writes nothing");
  assert.deepEqual(f.log.filter(([kind]) => kind === "save dialog").at(-1), ["save dialog", "untitled.txt"]);
});

test("the files chosen in the open dialog open in turn, the last one active", async () => {
  const f = fixture();
  f.put("/w/a.txt", "a");
  f.put("/w/b.txt", "b");
  f.state.openAnswer = ["/w/a.txt", "/w/b.txt"];
  await f.files.showOpenDialog();
  assert.deepEqual(f.tabs.tabs.map((record) => record.path), ["/w/a.txt", "/w/b.txt"]);
  assert.equal(f.tabs.active().path, "/w/b.txt");
});
