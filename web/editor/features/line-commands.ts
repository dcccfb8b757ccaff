/// The commands that rewrite whole lines of the active tab: comment toggling,
/// operator alignment and the indentation conversion panel, and the
/// indentation a line break carries.
import { editor } from "../index.ts";
import type { EditorFeatures } from "../features.ts";
import type { EditorTab } from "../environment.ts";
import { activeTab } from "../../documents/index.ts";
import { shortcutActions } from "../../shell/hooks.ts";
import { behaviorSettings } from "../../shell/settings.ts";
import { byId } from "../../shell/elements.ts";
import { closePopover } from "../../shell/popovers.ts";
import { computeDelta } from "../text-change.ts";
import { blockEdit, lineBlock, type LineBlock } from "./line-block.ts";
import { commentFormFor, toggleComments } from "./comment-toggle.ts";
import { alignOperators } from "./operator-align.ts";
import { convertIndentation, convertWidth, lineBreakIndentation, type ConvertMode } from "./indentation.ts";

/// The editor's features object, handed over when the feature is bound.
let features: EditorFeatures;

function editableTab(): EditorTab | null {
  const tab = activeTab() as EditorTab | undefined;
  return tab && !tab.markdownGuide ? tab : null;
}

/// Rewrites the lines of the selection's block as one undo step and selects
/// the new block; nothing happens when the rewrite changes nothing.
function rewriteSelectedLines(rewrite: (tab: EditorTab, block: LineBlock) => string[] | null, needsSelection: boolean): void {
  const tab = editableTab();
  if (!tab) return;
  const selection = editor.currentSelection();
  if (needsSelection && selection.start === selection.end) return;
  const block = lineBlock(tab.text, selection.start, selection.end);
  const lines = rewrite(tab, block);
  const edit = lines && blockEdit(block, lines);
  if (!edit) return;
  features.clearSearchMarks();
  editor.replaceRange(edit.start, edit.end, edit.text, edit.selectionStart, edit.selectionEnd);
  editor.focus();
}

export function toggleLineComments(): void {
  rewriteSelectedLines((tab, block) => toggleComments(block.lines, commentFormFor(tab.path ?? tab.title)), false);
}

export function alignSelectedOperators(): void {
  rewriteSelectedLines((_tab, block) => alignOperators(block.lines), true);
}

/// Converts leading white space of the selection's lines, or of the whole
/// document without a selection, then closes the panel.
export function convertLeadingWhitespace(mode: ConvertMode): void {
  const tab = editableTab();
  if (!tab) return;
  const marked = features.caretCount() > 1 || features.searchMatches().ranges.length > 0;
  features.clearSearchMarks();
  features.clearExtraCarets();
  const width = convertWidth(byId<HTMLSelectElement>("indent-convert-width").value);
  const selection = editor.currentSelection();
  const whole = selection.start === selection.end;
  const block: LineBlock = whole ? { start: 0, end: tab.text.length, lines: tab.text.split("\n") } : lineBlock(tab.text, selection.start, selection.end);
  const edit = blockEdit(block, convertIndentation(block.lines, mode, width));
  closePopover("indentConvert");
  if (!edit) {
    // The cleared marks are drawn no more.
    if (marked) editor.scheduleRender(0);
    editor.focus();
    return;
  }
  if (whole) {
    // Only the changed stretch is replaced, so the step and the redraw stay small.
    const delta = computeDelta(tab.text, edit.text);
    const caret = Math.min(selection.end, edit.text.length);
    editor.replaceRange(delta.start, delta.start + delta.removedText.length, delta.insertedText, caret, caret);
  } else editor.replaceRange(edit.start, edit.end, edit.text, edit.selectionStart, edit.selectionEnd);
  editor.focus();
}

export function bindLineCommands(to: EditorFeatures): void {
  features = to;
  shortcutActions.toggleComment = toggleLineComments;
  shortcutActions.alignSelection = alignSelectedOperators;
  document.getElementById("align-selection-button")?.addEventListener("click", () => alignSelectedOperators());
  document.getElementById("indent-convert-to-tabs")?.addEventListener("click", () => convertLeadingWhitespace("tabs"));
  document.getElementById("indent-convert-to-spaces")?.addEventListener("click", () => convertLeadingWhitespace("spaces"));
  features.lineBreakText = (tab, start) => (behaviorSettings.autoIndent ? lineBreakIndentation(tab.text, start) : null);
}
