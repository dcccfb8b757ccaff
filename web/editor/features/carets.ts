/// Several carets in the active tab: Primary+D adds the next match, and
/// typing, paste, cut, Enter, Tab, Backspace and Delete then act at every
/// caret as one undo step. Also the highlight of the selected text's other
/// occurrences near the view.
import type { Editor } from "../editor.ts";
import { addTakingHandler } from "../hooks.ts";
import type { EditorFeatures, TransientDecorations, TransientWanted } from "../features.ts";
import type { Decoration } from "../decorations.ts";
import type { EditorTab } from "../environment.ts";
import { transactionBetween } from "../transaction.ts";
import { lightMode } from "../document-language.ts";
import {
  MULTI_CARET_INPUT_TYPES, addNextMatchingSelection, applyAtCarets, compositionPreview, distributePastedText,
  findOccurrenceHighlights, mayHaveOccurrences, moveHorizontally, moveVertically, normaliseRanges, setCaretPositions, type CaretRange,
} from "./multi-caret-edit.ts";

/// Rows above and below the view whose occurrences are drawn too.
const OCCURRENCE_ROWS = 80;

interface CompositionSnapshot {
  beforeText: string;
  beforeStart: number;
  beforeEnd: number;
  ranges: CaretRange[];
}

/// What the carets work on: the editor, its features object, the active tab
/// and the indent unit in force.
export interface CaretsTarget {
  editor: Editor;
  features: EditorFeatures;
  activeTab(): EditorTab | null;
  indentUnit(): string;
}

let editor: Editor;
let features: EditorFeatures;
let target: CaretsTarget;
let caretTabId: string | null = null;
let caretRanges: CaretRange[] = [];
let composition: CompositionSnapshot | null = null;
let preview: { text: string; pieces: CaretRange[] } | null = null;

function tab(): EditorTab | null {
  return target.activeTab();
}

/// The ranges of the active tab, clamped and sorted; none for another tab.
function ranges(): CaretRange[] {
  const current = tab();
  if (!current || current.id !== caretTabId) {
    caretRanges = [];
    caretTabId = null;
    return [];
  }
  return normaliseRanges(caretRanges, current.text.length);
}

function setRanges(next: CaretRange[]): void {
  caretRanges = next;
  caretTabId = next.length ? (tab()?.id ?? null) : null;
}

function redraw(): void {
  const current = tab();
  if (!current) return;
  editor.parts.painter.refreshTransientDecorations(current.text);
  editor.parts.layout.refreshActiveRowMarks(current.text);
}

/// Empties the carets; redraws their rows when there were any and `redraw` is set.
export function clearCaretRanges(redrawRows = true): void {
  const had = caretRanges.length > 0;
  setRanges([]);
  composition = null;
  preview = null;
  if (had && redrawRows) redraw();
}

/// Selects a range in the text area and the tab record.
function selectInTextArea(current: EditorTab, start: number, end: number): void {
  const parts = editor.parts;
  parts.textArea.flushTextArea();
  parts.el.editor.setSelectionRange(start, end);
  parts.dispatcher.select(current, start, end);
}

/// Primary+D.
export function addNextMatch(): void {
  const current = tab();
  if (!current || current.markdownGuide) return;
  const selection = editor.commitCaretLineSelection();
  const step = addNextMatchingSelection(current.text, ranges(), selection);
  if (step.kind === "none") return;
  setRanges(step.ranges);
  const parts = editor.parts;
  if (step.ranges.length >= 2) {
    // All input now arrives in the text area.
    parts.caretLine.hide();
    parts.el.editor.focus({ preventScroll: true });
  }
  selectInTextArea(current, step.select.start, step.select.end);
  if (step.ranges.length < 2) parts.caretLine.show(current.text, step.select.start, step.select.end);
  if (step.kind === "added") parts.layout.revealRange(current.text, step.select.start);
  redraw();
}

/// The carets' new positions after a move, or the end of the mode.
function placeCarets(offsets: number[]): void {
  const current = tab();
  if (!current) return;
  const placed = setCaretPositions(offsets, current.text.length);
  if (placed.kind === "single") {
    setRanges([]);
    const at = placed.offset ?? editor.parts.el.editor.selectionStart;
    selectInTextArea(current, at, at);
    editor.parts.caretLine.show(current.text, at, at);
  } else {
    setRanges(placed.ranges);
    const last = placed.ranges[placed.ranges.length - 1].end;
    selectInTextArea(current, last, last);
  }
  editor.parts.layout.revealCaret(current.text, editor.parts.el.editor.selectionEnd);
  redraw();
}

/// One edit at every caret, recorded as one undo step; the carets follow it.
/// Typing clears the search; an insert that keeps it (a colour) says so.
export function applyMultiCaretEdit(replacement: string | string[], inputType: string, base?: CompositionSnapshot, keepSearch = false): void {
  const current = tab();
  if (!current) return;
  const parts = editor.parts;
  const before = base?.beforeText ?? current.text;
  const at = base?.ranges ?? ranges();
  if (at.length === 0) return;
  const result = applyAtCarets(before, at, replacement, inputType);
  const last = result.carets[result.carets.length - 1] ?? 0;
  const undoFrom = base
    ? { beforeText: base.beforeText, beforeStart: base.beforeStart, beforeEnd: base.beforeEnd }
    : { beforeStart: parts.el.editor.selectionStart, beforeEnd: parts.el.editor.selectionEnd };
  if (!keepSearch) features.clearSearchMarks();
  setRanges(result.carets.map((n) => ({ start: n, end: n })));
  if (result.text !== current.text) editor.applyEdit(transactionBetween(current.text, result.text, { start: last, end: last }), undoFrom, true);
  else selectInTextArea(current, last, last);
  // Carets the edit brought together are one from now on (else the next key would go in twice).
  placeCarets(result.carets);
}

/// Inserts a text at every caret without touching the search (a picked colour).
export function insertAtCarets(text: string): void {
  applyMultiCaretEdit(text, "insertText", undefined, true);
}

function multiCaretInput(event: InputEvent): boolean {
  const current = tab();
  if (!current) return false;
  if (!MULTI_CARET_INPUT_TYPES.has(event.inputType) && event.inputType !== "insertParagraph") {
    // Any other edit applies at the text area's own caret and ends the mode.
    clearCaretRanges();
    return false;
  }
  event.preventDefault();
  const count = ranges().length;
  switch (event.inputType) {
    case "insertText":
      applyMultiCaretEdit(event.data ?? "", "insertText");
      break;
    case "insertLineBreak":
    case "insertParagraph":
      applyMultiCaretEdit("\n", "insertLineBreak");
      break;
    case "insertFromPaste": {
      const pasted = event.dataTransfer?.getData("text/plain") ?? event.data ?? "";
      if (pasted) applyMultiCaretEdit(distributePastedText(pasted, count), "insertFromPaste");
      break;
    }
    default:
      applyMultiCaretEdit("", event.inputType);
  }
  return true;
}

function multiCaretComposition(phase: "start" | "update" | "end", data: string): boolean {
  const current = tab();
  if (!current) return false;
  const parts = editor.parts;
  if (phase === "start") {
    composition = { beforeText: current.text, beforeStart: parts.el.editor.selectionStart, beforeEnd: parts.el.editor.selectionEnd, ranges: ranges() };
    preview = null;
    return true;
  }
  const snapshot = composition;
  if (!snapshot) return false;
  if (phase === "update") {
    const shown = compositionPreview(snapshot.beforeText, snapshot.ranges, data);
    const lines = (t: string) => t.split("\n").length;
    if (!lightMode(current) && lines(shown.text) === parts.painter.renderedRowCount) {
      preview = shown;
      parts.painter.refreshTransientDecorations(shown.text);
    }
    return true;
  }
  // The end: the document goes back to the snapshot and the commit is made at every caret.
  composition = null;
  const shownBefore = preview !== null;
  preview = null;
  parts.textArea.writeTextArea(snapshot.beforeText);
  setRanges(snapshot.ranges);
  const last = snapshot.ranges[snapshot.ranges.length - 1];
  selectInTextArea(current, last?.start ?? 0, last?.end ?? 0);
  if (data) applyMultiCaretEdit(data, "insertCompositionText", snapshot);
  else if (shownBefore) redraw();
  return true;
}

function caretKeyDown(event: KeyboardEvent): boolean {
  const list = ranges();
  if (list.length === 0) return false;
  const bare = !event.ctrlKey && !event.metaKey && !event.altKey;
  if (event.key === "Escape") {
    clearCaretRanges();
    const current = tab();
    if (current) editor.parts.caretLine.show(current.text);
    if (list.length < 2) return false;
    event.preventDefault();
    return true;
  }
  if (list.length < 2) return false;
  const current = tab();
  if (!current) return false;
  const plain = bare && !event.shiftKey;
  switch (event.key) {
    case "ArrowLeft":
    case "ArrowRight":
      if (!plain) break;
      event.preventDefault();
      placeCarets(moveHorizontally(current.text, list, event.key === "ArrowLeft"));
      return true;
    case "ArrowUp":
    case "ArrowDown":
      if (!plain) break;
      event.preventDefault();
      placeCarets(moveVertically(current.text, list, event.key === "ArrowUp"));
      return true;
    case "Tab":
      if (!bare) break;
      event.preventDefault();
      applyMultiCaretEdit(target.indentUnit(), "insertText");
      return true;
    case "Backspace":
    case "Delete":
      if (!bare) break;
      event.preventDefault();
      applyMultiCaretEdit("", event.key === "Backspace" ? "deleteContentBackward" : "deleteContentForward");
      return true;
    case "Enter":
      if (!bare) break;
      event.preventDefault();
      applyMultiCaretEdit("\n", "insertLineBreak");
      return true;
  }
  // Any other move goes to the text area's own caret and ends the mode.
  if (/^(Arrow|Home|End|Page)/.test(event.key)) clearCaretRanges();
  return false;
}

function caretDecorations(list: CaretRange[]): Decoration[] {
  return list.map((r) =>
    r.start === r.end
      ? { start: r.start, end: r.start, className: "multi-caret", insertHtml: '<span class="multi-caret" aria-hidden="true"></span>' }
      : { start: r.start, end: r.end, className: "multi-selection" },
  );
}

function occurrenceDecorations(text: string): Decoration[] {
  const parts = editor.parts;
  const focused = document.activeElement === parts.el.editor || document.activeElement === parts.el.caretLineInput;
  const current = tab();
  if (!focused || !current || lightMode(current) || current.text !== text) return [];
  const selection = parts.caretLine.currentSelection();
  // Reading the view lays the page out: not for a caret alone, as on every typed key.
  if (!mayHaveOccurrences(selection)) return [];
  const view = parts.layout.visibleRowRange(text, OCCURRENCE_ROWS);
  return findOccurrenceHighlights(text, selection, view.start, view.end).map((r) => ({ ...r, className: "match-occurrence" }));
}

/// Puts the carets in front of the passing decorations that were there
/// (search matches), and the occurrences of the selection behind them.
function bindDecorations(): void {
  const earlier = features.transientDecorations;
  features.transientDecorations = (text: string, wanted: TransientWanted = "marks"): TransientDecorations => {
    const marks = wanted === "marks";
    if (preview && text === preview.text) {
      const pieces = marks ? preview.pieces.map((r) => ({ ...r, className: "multi-composition-preview" })) : [];
      return { decorations: pieces, query: "", kind: "carets" };
    }
    const list = ranges();
    if (list.length) return { decorations: marks ? caretDecorations(list) : [], query: "", kind: "carets" };
    const found = earlier(text, wanted);
    if (!marks || found.decorations.length || found.query) return found;
    const occurrences = occurrenceDecorations(text);
    return occurrences.length ? { decorations: occurrences, query: "", kind: "occurrences" } : found;
  };
}

/// Binds the carets to an editor; returns the Primary+D action.
export function bindCarets(to: CaretsTarget): () => void {
  target = to;
  editor = to.editor;
  features = to.features;
  bindDecorations();
  features.caretCount = () => Math.max(1, ranges().length);
  features.clearExtraCarets = () => clearCaretRanges(false);
  addTakingHandler(features, "multiCaretInput", multiCaretInput);
  addTakingHandler(features, "multiCaretComposition", multiCaretComposition);
  addTakingHandler(features, "keyDown", caretKeyDown);
  // A pointer press in the text ends the mode (before the core drops the carets unseen).
  editor.parts.el.pane.addEventListener("pointerdown", () => clearCaretRanges(), true);
  return addNextMatch;
}
