import test from "node:test";
import assert from "node:assert/strict";
import { load } from "../editor/testing/load.mjs";

const tabs = await load("../documents/testing/tab-record-versions.ts");
const { renumber, versionOf } = tabs;

const STORED_KEYS = [
  "id", "path", "title", "text", "savedText", "lineEnding", "savedLineEnding", "encoding", "savedEncoding",
  "lightweightMode", "scrollTop", "scrollLeft", "selectionStart", "selectionEnd", "diskFingerprint",
];

test("sanitizing a stored or handed-over record", () => {
  const fixedId = () => "new-id";
  for (const value of [null, undefined, 7, "text", [], true]) assert.equal(tabs.sanitizeTabRecord(value, fixedId), null, String(value));

  const cases = [
    // input, expected fields (others as the defaults)
    [{}, { id: "new-id", title: "Untitled", text: "", savedText: "", path: null }],
    [{ id: "", path: "", title: "" }, { id: "new-id", path: null, title: "Untitled" }],
    [{ id: "keep", text: "abc" }, { id: "keep", text: "abc", savedText: "abc" }],
    [{ path: "\\\\?\\C:\\a.txt" }, { path: "C:\\a.txt" }],
    [{ text: "abc", selectionStart: 2.7, selectionEnd: 99 }, { text: "abc", savedText: "abc", selectionStart: 2, selectionEnd: 3 }],
    [{ text: "abc", selectionStart: -4, selectionEnd: Infinity }, { text: "abc", savedText: "abc", selectionStart: 0, selectionEnd: 3 }],
    [{ text: "abc", selectionStart: NaN, selectionEnd: "2" }, { text: "abc", savedText: "abc", selectionStart: 0, selectionEnd: 0 }],
    [{ scrollTop: 120.6, scrollLeft: -3 }, { scrollTop: 121, scrollLeft: 0 }],
    [{ scrollTop: Infinity, scrollLeft: NaN }, { scrollTop: 0, scrollLeft: 0 }],
    [{ lineEnding: "\r\n" }, { lineEnding: "\r\n", savedLineEnding: "\r\n" }],
    [{ lineEnding: "\r\n", savedLineEnding: "\n" }, { lineEnding: "\r\n", savedLineEnding: "\n" }],
    [{ lineEnding: "\r", savedLineEnding: "bogus" }, { lineEnding: "\n", savedLineEnding: "\n" }],
    [{ encoding: "utf-8-bom", savedEncoding: "utf-8" }, { encoding: "utf-8-bom", savedEncoding: "utf-8" }],
    [{ encoding: "UTF-8-BOM" }, { encoding: "utf-8", savedEncoding: "utf-8" }],
    [{ lightweightMode: "true" }, { lightweightMode: false }],
    [{ lightweightMode: true }, { lightweightMode: true }],
    [{ diskFingerprint: { length: 10, modifiedMs: 1700000000000 } }, { diskFingerprint: { length: 10, modifiedMs: 1700000000000 } }],
    [{ diskFingerprint: { length: 10, modifiedMs: null } }, { diskFingerprint: { length: 10, modifiedMs: null } }],
    [{ diskFingerprint: { length: 10, modifiedMs: 1.5 } }, { diskFingerprint: { length: 10, modifiedMs: null } }],
    [{ diskFingerprint: { length: 10.5, modifiedMs: 3 } }, { diskFingerprint: null }],
    [{ diskFingerprint: { length: -1 } }, { diskFingerprint: null }],
    [{ diskFingerprint: { modifiedMs: 3 } }, { diskFingerprint: null }],
    [{ diskFingerprint: "x" }, { diskFingerprint: null }],
  ];
  for (const [input, expected] of cases) {
    const record = tabs.sanitizeTabRecord(input, fixedId);
    const wanted = { ...tabs.newTabRecord({ id: "new-id" }), ...expected };
    assert.deepEqual(record, wanted, JSON.stringify(input));
  }

  const withPageFields = tabs.sanitizeTabRecord({ id: "a", markdownView: { preview: true }, markdownGuide: {}, extra: 1 });
  assert.deepEqual(Object.keys(withPageFields), STORED_KEYS);
});

test("a new id is a version-4 UUID", () => {
  const record = tabs.sanitizeTabRecord({});
  assert.match(record.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.notEqual(tabs.newTabRecord().id, tabs.newTabRecord().id);
});

test("the stored form has the fifteen fields and only numbers the back end accepts", () => {
  const record = {
    ...tabs.newTabRecord({ id: "a", text: "hello" }),
    scrollTop: NaN, scrollLeft: Infinity, selectionStart: 3.5, selectionEnd: 40,
    diskFingerprint: { length: 5, modifiedMs: NaN },
    markdownView: { preview: false, scrollTop: 0 },
  };
  const copy = tabs.copyTabRecord(record);
  assert.deepEqual(Object.keys(copy), STORED_KEYS);
  assert.deepEqual([copy.scrollTop, copy.scrollLeft, copy.selectionStart, copy.selectionEnd], [0, 0, 3, 5]);
  assert.deepEqual(copy.diskFingerprint, { length: 5, modifiedMs: null });
  // JSON turns a non-finite number into null, which the back end refuses for a number field.
  const parsed = JSON.parse(JSON.stringify(copy));
  for (const key of ["scrollTop", "scrollLeft", "selectionStart", "selectionEnd"]) assert.ok(Number.isInteger(parsed[key]), key);
  assert.deepEqual(tabs.tabViewState(record), { id: "a", scrollTop: 0, scrollLeft: 0, selectionStart: 3, selectionEnd: 5 });
});

test("dirty when text, line ending or encoding differ from the saved ones", () => {
  const clean = tabs.newTabRecord({ text: "a" });
  const cases = [
    [{}, false],
    [{ text: "ab" }, true],
    [{ lineEnding: "\r\n" }, true],
    [{ encoding: "utf-8-bom" }, true],
    [{ text: "a", lineEnding: "\n", encoding: "utf-8" }, false],
  ];
  for (const [change, dirty] of cases) assert.equal(tabs.isTabDirty({ ...clean, ...change }), dirty, JSON.stringify(change));
});

/// An edit made through the editor: start..end of the text replaced, the
/// record renumbered, and the edit noted with the versions the editor's
/// dispatch gives, or without them (a caller that knows none).
const editStep = (a, b, inserted, versioned) => (record) => {
  const before = record.text;
  const from = versionOf(record);
  record.text = before.slice(0, a) + inserted + before.slice(b);
  const versions = { before: from, after: renumber(record) };
  tabs.noteTextEdit(record, before, { beforeStart: a, beforeEnd: b, insertedText: inserted }, versioned ? versions : undefined);
};

/// A save as the editor makes it: the saved text with the version it was taken from.
const marked = (record) => tabs.setSavedText(record, record.text, versionOf(record));

test("dirty after the editor's edits: back to the saved text is clean, whatever way it came back", () => {
  // Each step: an edit (start, end, inserted) made through the editor, a save, a load of a new saved text, or a change of the text from elsewhere.
  // Made with the versions the editor's dispatch gives, or without (a caller that knows none).
  let versioned = false;
  const edit = (a, b, inserted) => (record) => editStep(a, b, inserted, versioned)(record);
  const save = (record) => (record.savedText = record.text);
  // In light mode a writer of the text gives it a new version, as every writer in the editor does.
  const writeElsewhere = (record, text) => {
    record.text = text;
    if (record.lightweightMode) renumber(record);
  };
  const elsewhere = (text) => (record) => writeElsewhere(record, text);
  const reloaded = (text) => (record) => (record.savedText = text);
  const cases = [
    ["an edit", [edit(5, 5, "x")], true],
    ["typed, then deleted again", [edit(5, 5, "x"), edit(5, 6, "")], false],
    ["an edit and its undo", [edit(2, 4, "XYZ"), edit(2, 5, "23")], false],
    ["a character replaced by another", [edit(3, 4, "Q")], true],
    ["replaced, then put back", [edit(3, 4, "Q"), edit(3, 4, "3")], false],
    ["two edits far apart that keep the length", [edit(1, 2, "A"), edit(12, 13, "B")], true],
    ["two edits far apart, both undone", [edit(1, 2, "A"), edit(12, 13, "B"), edit(12, 13, "c"), edit(1, 2, "1")], false],
    ["saved after an edit", [edit(5, 5, "x"), save], false],
    ["saved, then edited back to the old text", [edit(5, 5, "x"), save, edit(5, 6, "")], true],
    ["saved, edited back, then the edit again", [edit(5, 5, "x"), save, edit(5, 6, ""), edit(5, 5, "x")], false],
    // Two steps, the second undone, saved; then undo, redo back to the saved state, and redo past it.
    ["undone to before the saved state", [edit(5, 5, "x"), edit(9, 9, "y"), edit(9, 10, ""), save, edit(5, 6, "")], true],
    ["redone to the saved state", [edit(5, 5, "x"), edit(9, 9, "y"), edit(9, 10, ""), save, edit(5, 6, ""), edit(5, 5, "x")], false],
    ["redone past the saved state", [edit(5, 5, "x"), edit(9, 9, "y"), edit(9, 10, ""), save, edit(5, 6, ""), edit(5, 5, "x"), edit(9, 9, "y")], true],
    ["edited, then changed elsewhere to another text of the saved length", [edit(5, 5, "x"), edit(5, 6, ""), elsewhere("0123456789abcdeZ")], true],
    ["edited, then changed elsewhere back to the saved text", [edit(0, 1, "Z"), elsewhere("0123456789abcdef")], false],
    ["edited, then the saved text reloaded with that edit", [edit(0, 1, "Z"), reloaded("Z123456789abcdef")], false],
    ["edited back, then the saved text reloaded with another one", [edit(0, 1, "Z"), edit(0, 1, "0"), reloaded("0123456789abcdeY")], true],
    ["saved with its version after an edit", [edit(5, 5, "x"), marked], false],
    ["saved with its version, then edited back to the old text", [edit(5, 5, "x"), marked, edit(5, 6, "")], true],
    ["saved with its version, edited back, then the edit again", [edit(5, 5, "x"), marked, edit(5, 6, ""), edit(5, 5, "x")], false],
    ["saved with its version, then edited and undone", [edit(5, 5, "x"), marked, edit(2, 3, "Q"), edit(2, 3, "2")], false],
    ["saved with its version, then changed elsewhere to another text of that length", [edit(5, 5, "x"), marked, elsewhere("01234x56789abcdeZ")], true],
    ["saved with its version, then written over by a writer that gives none", [edit(5, 5, "x"), marked, edit(5, 6, ""), save], false],
    // The text changed at its end; the edit reported does not fit it and is not trusted.
    ["an edit that does not fit the text", [(record) => { const before = record.text; writeElsewhere(record, "0123456789abcdeQ"); tabs.noteTextEdit(record, before, { beforeStart: 0, beforeEnd: 1, insertedText: "Z" }); }], true],
  ];
  // Outside light mode a change from elsewhere keeps the record's version
  // here (a writer that gives none): the text still decides.
  for (const lightweightMode of [false, true]) {
    for (versioned of [false, true]) {
      for (const [what, steps, dirty] of cases) {
        const record = tabs.newTabRecord({ text: "0123456789abcdef", lightweightMode });
        for (const step of steps) step(record);
        assert.equal(tabs.isTabDirty(record), dirty, `${what}${lightweightMode ? " (light mode)" : ""}${versioned ? " (versions)" : ""}`);
      }
    }
  }
});

test("the dirty test compares only what the edits since the save touched, in light mode too", () => {
  // Each case: steps from a record of 16 characters just opened, and the range of
  // the texts the dirty test then has to compare (null: none, the text's version decides).
  const edit = (a, b, inserted, versioned = true) => editStep(a, b, inserted, versioned);
  const cases = [
    ["opened", [], null],
    ["an edit and its undo", [edit(5, 5, "x"), edit(5, 6, "")], { start: 5, end: 5 }],
    ["two edits apart, both undone", [edit(1, 2, "A"), edit(12, 13, "B"), edit(12, 13, "c"), edit(1, 2, "1")], { start: 1, end: 13 }],
    ["saved after an edit", [edit(5, 5, "x"), marked], null],
    ["saved, then an edit and its undo", [edit(5, 5, "x"), marked, edit(9, 10, "Q"), edit(9, 10, "8")], { start: 9, end: 10 }],
    ["saved, edited back and again", [edit(5, 5, "x"), marked, edit(5, 6, ""), edit(5, 5, "x")], { start: 5, end: 6 }],
    // Without versions only normal mode compares the text before the edit with the saved text to find out.
    ["an edit whose versions are not known, and its undo", [edit(5, 5, "x", false), edit(5, 6, "", false)], { start: 5, end: 5 }, { start: 0, end: 16 }],
  ];
  for (const lightweightMode of [false, true]) {
    for (const [what, steps, range, lightRange = range] of cases) {
      const record = tabs.newTabRecord({ text: "0123456789abcdef", lightweightMode });
      for (const step of steps) step(record);
      assert.deepEqual(tabs.unsavedRange(record), lightweightMode ? lightRange : range, `${what}${lightweightMode ? " (light mode)" : ""}`);
      assert.equal(tabs.isTabDirty(record), false, what);
    }
  }
});

test("fingerprint equality", () => {
  const cases = [
    [{ length: 1, modifiedMs: 2 }, { length: 1, modifiedMs: 2 }, true],
    [{ length: 1, modifiedMs: 2 }, { length: 1, modifiedMs: 3 }, false],
    [{ length: 1, modifiedMs: 2 }, { length: 2, modifiedMs: 2 }, false],
    [{ length: 1, modifiedMs: null }, { length: 1, modifiedMs: null }, true],
    [{ length: 1, modifiedMs: null }, { length: 1, modifiedMs: 0 }, false],
    [null, null, true],
    [null, { length: 0, modifiedMs: null }, false],
  ];
  for (const [a, b, same] of cases) assert.equal(tabs.sameFingerprint(a, b), same, JSON.stringify([a, b]));
});

test("display names", () => {
  assert.equal(tabs.tabDisplayName(tabs.newTabRecord({ path: "/w/notes.md" }), "Guide"), "notes.md");
  assert.equal(tabs.tabDisplayName(tabs.newTabRecord(), "Guide"), "Untitled");
  assert.equal(tabs.tabDisplayName({ ...tabs.newTabRecord(), markdownGuide: { scrollTop: 0, sourceTabId: null } }, "Markdown syntax"), "Markdown syntax");
});
