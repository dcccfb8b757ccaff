import assert from "node:assert/strict";
import { test } from "node:test";
import { loadShell } from "./load.mjs";

const { matchShortcut, isPrimary } = await loadShell("shortcuts.ts");

const key = (k, mods = {}) => ({ key: k, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
const editor = { editorFocused: true, caretLineEditorFocused: false, previewFocused: false };
const lineEditor = { editorFocused: true, caretLineEditorFocused: true, previewFocused: false };
const preview = { editorFocused: false, caretLineEditorFocused: false, previewFocused: true };
const elsewhere = { editorFocused: false, caretLineEditorFocused: false, previewFocused: false };

test("the main modifier is Ctrl or Command without Alt", () => {
  assert.equal(isPrimary(key("s", { ctrlKey: true })), true);
  assert.equal(isPrimary(key("s", { metaKey: true })), true);
  assert.equal(isPrimary(key("s", { ctrlKey: true, altKey: true })), false);
  assert.equal(isPrimary(key("s")), false);
});

test("key combinations pick their action by modifiers and focus", () => {
  const cases = [
    [key("s", { ctrlKey: true }), elsewhere, "save"],
    [key("S", { ctrlKey: true }), editor, "save"],
    [key("s", { ctrlKey: true, shiftKey: true }), editor, null],
    [key("s", { ctrlKey: true, altKey: true }), editor, null],
    [key("s", { metaKey: true }), elsewhere, "save"],
    [key("s"), editor, null],
    [key("r", { ctrlKey: true }), editor, "toggleSymbols"],
    [key("f", { ctrlKey: true }), elsewhere, "openFind"],
    [key("h", { ctrlKey: true }), elsewhere, "openReplace"],
    [key("A", { ctrlKey: true, shiftKey: true }), editor, "alignSelection"],
    [key("A", { ctrlKey: true, shiftKey: true }), elsewhere, null],
    [key("a", { ctrlKey: true }), lineEditor, "selectAllInLineEditor"],
    [key("a", { ctrlKey: true }), editor, null],
    [key("z", { ctrlKey: true }), editor, "undo"],
    [key("z", { ctrlKey: true }), preview, "undo"],
    [key("z", { ctrlKey: true }), elsewhere, null],
    [key("Z", { ctrlKey: true, shiftKey: true }), preview, "redo"],
    [key("y", { ctrlKey: true }), editor, "redo"],
    [key("y", { ctrlKey: true, shiftKey: true }), editor, null],
    [key("e", { ctrlKey: true }), editor, "moveToLineEnd"],
    [key("e", { ctrlKey: true }), preview, null],
    [key("l", { ctrlKey: true }), editor, "moveToDocumentEnd"],
    [key("/", { ctrlKey: true }), editor, "toggleComment"],
    [key("d", { ctrlKey: true }), editor, "addNextMatch"],
    [key("d", { ctrlKey: true }), elsewhere, null],
    [key("Escape", { ctrlKey: true }), editor, null],
  ];
  for (const [input, focus, expected] of cases) {
    assert.equal(matchShortcut(input, focus), expected, JSON.stringify({ input, focus }));
  }
});
