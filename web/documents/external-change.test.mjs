import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";
import { ManualClock, settle } from "./testing/clock.mjs";

const { ExternalChangeMonitor } = await load("../documents/external-change.ts");
const { FingerprintCache } = await load("../documents/fingerprints.ts");
const { newTabRecord } = await load("../documents/tab-record.ts");

// A window with files on a fake disk, its records and a prompt.
function fixture() {
  const clock = new ManualClock();
  const disk = new Map();
  const tabs = [];
  const events = [];
  const state = { activeId: null, compareOpen: false, saving: new Set(), compareDiffers: true, reads: 0 };
  const host = {
    fingerprint: async (path) => {
      const file = disk.get(path);
      if (!file) throw "No such file or directory (os error 2)";
      return { ...file.fingerprint };
    },
    readText: async (path) => {
      state.reads += 1;
      const file = disk.get(path);
      if (!file) throw "Path is not a file.";
      if (file.binary) throw "Binary files cannot be opened.";
      return file.text;
    },
    findTab: (id) => tabs.find((record) => record.id === id),
    activeTab: () => tabs.find((record) => record.id === state.activeId),
    isSaving: (id) => state.saving.has(id),
    compareOpen: () => state.compareOpen,
    showPrompt: (change) => events.push(["prompt", change.path]),
    hidePrompt: () => events.push(["hide"]),
    activateTab: (id) => {
      state.activeId = id;
      events.push(["activate", id]);
    },
    replaceText: (record, text) => {
      record.text = text;
      events.push(["replace", record.id]);
    },
    refreshTab: (record) => events.push(["refresh", record.id]),
    scheduleSessionSave: () => events.push(["session"]),
    focusEditor: () => events.push(["focus"]),
    openCompare: (record, change) => {
      events.push(["compare", record.id]);
      return state.compareDiffers;
    },
    log: (message) => events.push(["log", message]),
    setTimer: clock.setTimer,
  };
  const cache = new FingerprintCache("exact");
  const monitor = new ExternalChangeMonitor(host, cache);
  let time = 1000;
  const write = (path, text) => disk.set(path, { text, fingerprint: { length: Buffer.byteLength(text), modifiedMs: (time += 10) } });
  const open = (id, path) => {
    const record = newTabRecord({ id, path, text: disk.get(path).text.replace(/\r\n/g, "\n") });
    record.diskFingerprint = { ...disk.get(path).fingerprint };
    tabs.push(record);
    state.activeId ??= id;
    return record;
  };
  return { clock, disk, tabs, events, state, monitor, cache, write, open };
}

const prompts = (events) => events.filter(([kind]) => kind === "prompt").map(([, path]) => path);

test("a check reads the file only when the fingerprint differs, and asks only when the text differs", async () => {
  const cases = [
    // name, change on disk, outcome, reads, prompt
    ["untouched", () => {}, "unchanged", 0, false],
    ["touched, same text", (f) => f.write("/w/a.txt", "one\ntwo\n"), "unchanged", 1, false],
    ["CR LF in place of LF", (f) => f.write("/w/a.txt", "one\r\ntwo\r\n"), "unchanged", 1, false],
    ["a byte order mark added", (f) => f.write("/w/a.txt", "\uFEFFone\ntwo\n"), "unchanged", 1, false],
    ["new text", (f) => f.write("/w/a.txt", "one\nthree\n"), "queued", 1, true],
    ["deleted", (f) => f.disk.delete("/w/a.txt"), "failed", 0, false],
    ["binary now", (f) => { f.write("/w/a.txt", "x\0y"); f.disk.get("/w/a.txt").binary = true; }, "failed", 1, false],
  ];
  for (const [name, change, outcome, reads, asks] of cases) {
    const f = fixture();
    f.write("/w/a.txt", "one\ntwo\n");
    const record = f.open("a", "/w/a.txt");
    const before = { ...record.diskFingerprint };
    change(f);
    assert.equal(await f.monitor.checkExternalChange(record), outcome, name);
    assert.equal(f.state.reads, reads, `${name}: reads`);
    assert.equal(prompts(f.events).length, asks ? 1 : 0, `${name}: prompt`);
    assert.equal(record.savedLineEnding, "\n", `${name}: the saved line ending stays`);
    assert.equal(record.savedEncoding, "utf-8", `${name}: the saved encoding stays`);
    if (outcome === "unchanged") assert.deepEqual(record.diskFingerprint, f.disk.get("/w/a.txt").fingerprint, `${name}: fingerprint taken`);
    else assert.deepEqual(record.diskFingerprint, before, `${name}: fingerprint kept`);
    if (outcome === "failed") assert.ok(f.events.some(([kind, message]) => kind === "log" && message === "Failed to check external changes for /w/a.txt."));
  }
});

test("a record without a fingerprint of its own uses the cache, keyed exactly", async () => {
  const f = fixture();
  f.write("/w/A.txt", "upper");
  f.write("/w/a.txt", "lower");
  const upper = f.open("upper", "/w/A.txt");
  const lower = f.open("lower", "/w/a.txt");
  upper.diskFingerprint = null;
  lower.diskFingerprint = null;
  f.cache.set("/w/A.txt", f.disk.get("/w/A.txt").fingerprint);
  assert.equal(await f.monitor.checkExternalChange(upper), "unchanged");
  assert.equal(f.state.reads, 0, "the cache entry of its own path counts");
  assert.equal(await f.monitor.checkExternalChange(lower), "unchanged");
  assert.equal(f.state.reads, 1, "another letter case is another file");
});

test("a result for a record that closed, moved or is being saved is dropped", async () => {
  const cases = [
    ["closed", (f, record) => f.tabs.splice(f.tabs.indexOf(record), 1)],
    ["saved under another path", (f, record) => { record.path = "/w/b.txt"; }],
    ["being saved", (f, record) => f.state.saving.add(record.id)],
  ];
  for (const [name, interfere] of cases) {
    const f = fixture();
    f.write("/w/a.txt", "old");
    const record = f.open("a", "/w/a.txt");
    f.write("/w/a.txt", "new");
    const check = f.monitor.checkExternalChange(record);
    interfere(f, record);
    assert.equal(await check, "dropped", name);
    assert.deepEqual(prompts(f.events), [], name);
  }
});

test("one question at a time; a newer change of the shown file replaces it", async () => {
  const f = fixture();
  for (const name of ["a", "b", "c"]) f.write(`/w/${name}.txt`, "old");
  const [a, b, c] = ["a", "b", "c"].map((name) => f.open(name, `/w/${name}.txt`));
  for (const name of ["a", "b", "c"]) f.write(`/w/${name}.txt`, `new ${name}`);
  await f.monitor.checkExternalChange(a);
  await f.monitor.checkExternalChange(b);
  await f.monitor.checkExternalChange(c);
  await f.monitor.checkExternalChange(b);
  assert.deepEqual(prompts(f.events), ["/w/a.txt"]);
  assert.deepEqual(f.monitor.waitingChanges.map((change) => change.tabId), ["c", "b"], "one waiting change per record");

  f.write("/w/a.txt", "newest a");
  await f.monitor.checkExternalChange(a);
  assert.equal(f.monitor.shownChange.diskText, "newest a");
  f.monitor.keepEditorContent();
  assert.deepEqual(a.diskFingerprint, f.disk.get("/w/a.txt").fingerprint, "the accepted fingerprint is the newest");
  assert.equal(f.monitor.shownChange, null);
  await f.clock.advance(0);
  assert.equal(f.monitor.shownChange.tabId, "c", "the next question shows after the answer");
});

test("the answers", async () => {
  const setup = () => {
    const f = fixture();
    f.write("/w/a.txt", "mine");
    f.write("/w/b.txt", "other");
    const a = f.open("a", "/w/a.txt");
    f.open("b", "/w/b.txt");
    f.state.activeId = "b";
    f.write("/w/a.txt", "theirs\r\n");
    return { f, a };
  };

  {
    const { f, a } = setup();
    await f.monitor.checkExternalChange(a);
    f.monitor.useExternalChange();
    assert.equal(f.state.activeId, "a", "the record is activated");
    assert.deepEqual([a.text, a.savedText, a.lineEnding, a.savedLineEnding], ["theirs\n", "theirs\n", "\r\n", "\r\n"]);
    assert.deepEqual(a.diskFingerprint, f.disk.get("/w/a.txt").fingerprint);
    assert.deepEqual(f.cache.get("/w/a.txt"), f.disk.get("/w/a.txt").fingerprint);
    assert.ok(f.events.some(([kind, id]) => kind === "replace" && id === "a"), "one undoable edit");
    assert.ok(f.events.some(([kind]) => kind === "session"));
  }
  {
    const { f, a } = setup();
    await f.monitor.checkExternalChange(a);
    f.monitor.keepEditorContent();
    assert.deepEqual([a.text, a.savedText, a.lineEnding, a.savedLineEnding], ["mine", "theirs\n", "\n", "\r\n"], "clean record becomes dirty with its text");
    assert.equal(f.state.activeId, "b", "keeping does not switch tabs");
    assert.equal(await f.monitor.checkExternalChange(a), "unchanged", "the file is not asked about again");
  }
  {
    const { f, a } = setup();
    await f.monitor.checkExternalChange(a);
    const change = f.monitor.shownChange;
    f.monitor.reviewExternalChange();
    assert.deepEqual(f.events.filter(([kind]) => kind === "compare"), [["compare", "a"]]);
    assert.notDeepEqual(a.diskFingerprint, change.fingerprint, "review accepts nothing");
    f.state.compareOpen = true;
    f.monitor.compareEnded(change, true);
    f.state.compareOpen = false;
    await f.clock.advance(0);
    assert.equal(f.monitor.shownChange, change, "ending the comparison without a side asks again");
  }
  {
    const { f, a } = setup();
    f.state.compareDiffers = false;
    await f.monitor.checkExternalChange(a);
    f.monitor.reviewExternalChange();
    assert.equal(f.monitor.shownChange, null);
    assert.equal(await f.monitor.checkExternalChange(a), "queued", "no differences: found again by the next check");
  }
  {
    const { f, a } = setup();
    await f.monitor.checkExternalChange(a);
    const change = f.monitor.shownChange;
    f.monitor.reviewExternalChange();
    f.monitor.acceptCompareSide("right", change);
    assert.deepEqual([a.text, a.savedText, a.lineEnding], ["theirs\n", "theirs\n", "\r\n"]);
    assert.deepEqual(a.diskFingerprint, change.fingerprint);
  }
});

test("the focus check waits 120 ms and runs only when nothing else asks", async () => {
  const f = fixture();
  f.write("/w/a.txt", "old");
  const a = f.open("a", "/w/a.txt");
  f.write("/w/a.txt", "new");
  f.monitor.onFocusGained();
  await f.clock.advance(119);
  assert.deepEqual(prompts(f.events), []);
  await f.clock.advance(1);
  assert.deepEqual(prompts(f.events), ["/w/a.txt"]);
  assert.equal(await f.monitor.checkActiveTabOnFocus(), "skipped", "not while the prompt shows");
  f.monitor.keepEditorContent();
  f.write("/w/a.txt", "newer");
  f.state.compareOpen = true;
  assert.equal(await f.monitor.checkActiveTabOnFocus(), "skipped", "not while comparing");
  f.state.compareOpen = false;
  const first = f.monitor.checkActiveTabOnFocus();
  assert.equal(await f.monitor.checkActiveTabOnFocus(), "skipped", "not while a focus check runs");
  assert.equal(await first, "queued");
  a.path = null;
  f.monitor.keepEditorContent();
  assert.equal(await f.monitor.checkActiveTabOnFocus(), "skipped", "a record without a path");
});

test("after a restore every record is checked, the active one first, one at a time", async () => {
  const f = fixture();
  for (const name of ["a", "b", "c"]) f.write(`/w/${name}.txt`, "old");
  for (const name of ["a", "b", "c"]) f.open(name, `/w/${name}.txt`);
  for (const name of ["a", "b", "c"]) f.write(`/w/${name}.txt`, "new");
  const order = [];
  const fingerprint = f.monitor["host"].fingerprint;
  f.monitor["host"].fingerprint = (path) => {
    order.push([path, f.clock.now]);
    return fingerprint(path);
  };
  const done = f.monitor.checkRestoredTabs(["a", "b", "c"], "b");
  await f.clock.advance(179);
  assert.deepEqual(order, []);
  await f.clock.advance(1000);
  await done;
  assert.deepEqual(order, [["/w/b.txt", 180], ["/w/a.txt", 240], ["/w/c.txt", 300]]);
  assert.deepEqual(prompts(f.events), ["/w/b.txt"], "one prompt; the others wait");
  assert.deepEqual(f.monitor.waitingChanges.map((change) => change.tabId), ["a", "c"]);
  assert.ok(f.events.some(([kind]) => kind === "session"), "a session save follows");
});

test("closing a record drops its waiting change and its prompt", async () => {
  const f = fixture();
  for (const name of ["a", "b"]) f.write(`/w/${name}.txt`, "old");
  const [a, b] = ["a", "b"].map((name) => f.open(name, `/w/${name}.txt`));
  for (const name of ["a", "b"]) f.write(`/w/${name}.txt`, "new");
  await f.monitor.checkExternalChange(a);
  await f.monitor.checkExternalChange(b);
  f.monitor.releaseTabs(new Set(["a"]));
  assert.equal(f.monitor.shownChange, null);
  assert.deepEqual(f.events.at(-1), ["hide"]);
  f.monitor.showNextExternalChange();
  assert.equal(f.monitor.shownChange.tabId, "b");
  f.monitor.releaseTabs(new Set(["b"]));
  await settle();
  assert.equal(f.monitor.shownChange, null);
  assert.equal(f.monitor.waitingChanges.length, 0);
});
