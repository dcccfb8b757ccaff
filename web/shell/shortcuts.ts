/// The page-wide keyboard shortcuts: which key combination runs which action,
/// and under which focus.

import type { ShortcutAction } from "./hooks.ts";

export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

export interface FocusState {
  /// The editor text area or the caret-line editor has the focus.
  editorFocused: boolean;
  /// The caret-line editor has the focus.
  caretLineEditorFocused: boolean;
  /// The active tab shows its preview and the focus is inside it.
  previewFocused: boolean;
}

type Condition = "always" | "editor" | "editorOrPreview" | "lineEditor";

interface ShortcutRule {
  key: string;
  shift: boolean;
  when: Condition;
  action: ShortcutAction;
}

/// The rules in the order they are tried; the first match acts.
export const shortcutRules: readonly ShortcutRule[] = [
  { key: "a", shift: true, when: "editor", action: "alignSelection" },
  { key: "z", shift: true, when: "editorOrPreview", action: "redo" },
  { key: "a", shift: false, when: "lineEditor", action: "selectAllInLineEditor" },
  { key: "z", shift: false, when: "editorOrPreview", action: "undo" },
  { key: "y", shift: false, when: "editorOrPreview", action: "redo" },
  { key: "e", shift: false, when: "editor", action: "moveToLineEnd" },
  { key: "l", shift: false, when: "editor", action: "moveToDocumentEnd" },
  { key: "s", shift: false, when: "always", action: "save" },
  { key: "f", shift: false, when: "always", action: "openFind" },
  { key: "h", shift: false, when: "always", action: "openReplace" },
  { key: "r", shift: false, when: "always", action: "toggleSymbols" },
  { key: "/", shift: false, when: "editor", action: "toggleComment" },
  { key: "d", shift: false, when: "editor", action: "addNextMatch" },
];

function holds(condition: Condition, focus: FocusState): boolean {
  switch (condition) {
    case "always":
      return true;
    case "editor":
      return focus.editorFocused;
    case "editorOrPreview":
      return focus.editorFocused || focus.previewFocused;
    case "lineEditor":
      return focus.caretLineEditorFocused;
  }
}

/// The main modifier: Ctrl or Command, without Alt.
export function isPrimary(input: KeyInput): boolean {
  return (input.ctrlKey || input.metaKey) && !input.altKey;
}

/// The action a key press runs, or null when it passes on to the focused element.
export function matchShortcut(input: KeyInput, focus: FocusState): ShortcutAction | null {
  if (!isPrimary(input)) return null;
  const key = input.key.toLowerCase();
  for (const rule of shortcutRules) {
    if (rule.key === key && rule.shift === input.shiftKey && holds(rule.when, focus)) return rule.action;
  }
  return null;
}

/// The rows of the shortcuts panel: keys ("Primary" for the main modifier) and label key.
export const shortcutRows = [
  { keys: "Primary + S", label: "save" },
  { keys: "Primary + D", label: "addNextMatch" },
  { keys: "Primary + F", label: "find" },
  { keys: "Primary + R", label: "symbols" },
  { keys: "Primary + H", label: "replace" },
  { keys: "Primary + /", label: "toggleComment" },
  { keys: "Primary + Shift + A", label: "align" },
  { keys: "Primary + E", label: "lineEnd" },
  { keys: "Primary + L", label: "fileEnd" },
  { keys: "Esc", label: "clearMultiSelection" },
  { keys: "Left / Right", label: "caretsToEdges" },
] as const;
