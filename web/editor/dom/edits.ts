/// The edit primitives every programmatic change goes through, in one fixed
/// order of effects (undo step, text area, tab record, diagnostics, changed
/// mark and status, redraw, caret reveal, caret-line editor), and the
/// coalesced selection sync.
import type { EditorCore } from "./core.ts";
import type { EditorTab } from "../environment.ts";
import type { UndoFrom } from "./dispatch.ts";
import { computeDelta, changeFromDelta, type TextChange } from "../text-change.ts";
import { applyChangeSpec, transactionBetween, type Transaction } from "../transaction.ts";
import { rowCount, rowEndOffset, rowOfOffset, seedRowIndex } from "../rows.ts";
import { commentRowsChanged, syntaxScan, unmatchedRowsIfStructural, updateSyntaxScan } from "../syntax-scan.ts";

export interface InputSnapshot {
  beforeText: string;
  beforeStart: number;
  beforeEnd: number;
}

export class Edits {
  private syncFrame: number | null = null;
  /// Clears extra carets without redrawing (the multiple-carets feature sets it).
  clearExtraCarets: (() => void) | null = null;
  /// Clears search marks without redrawing (the find feature sets it).
  clearSearchMarks: (() => void) | null = null;

  constructor(private core: EditorCore) {}

  /// Updates the kept syntax scan across an edit and gives the rows whose
  /// marks changed: comment coverage and, when structural, the bracket marks.
  scanRowsForEdit(before: string, after: string, change: TextChange | null): number[] {
    const core = this.core;
    if (core.lightMode() || !change) return [];
    const language = core.scanningLanguage();
    const old = syntaxScan(before, language);
    const oldUnmatched = unmatchedRowsIfStructural(before, change, old.unmatchedRanges);
    updateSyntaxScan(before, after, change, language);
    const fresh = syntaxScan(after, language);
    const rows = commentRowsChanged(before, after, change, language, old.commentRanges, fresh.commentRanges);
    if (oldUnmatched.length && rowCount(before) === rowCount(after)) rows.push(...oldUnmatched);
    rows.push(...unmatchedRowsIfStructural(after, change, fresh.unmatchedRanges));
    return [...new Set(rows)];
  }

  /// Redraws after an edit: incremental when the row count changed, else the
  /// rows the change touched plus those whose marks changed. False when refused.
  redrawForEdit(before: string, after: string, change: TextChange | null, extraRows: number[] = []): boolean {
    const core = this.core;
    const markRows = this.scanRowsForEdit(before, after, change);
    if (rowCount(before) !== rowCount(after) || core.renderer.renderedRowCount !== rowCount(after)) {
      return core.renderer.applyStructuralUpdate(before, after, [...markRows, ...extraRows]);
    }
    const rows = new Set<number>([...markRows, ...extraRows]);
    if (change) {
      const first = rowOfOffset(after, change.nextStart);
      const last = rowOfOffset(after, change.nextEnd);
      for (let row = first; row <= last; row++) rows.add(row);
    }
    core.renderer.renderRows(after, rows);
    return true;
  }

  /// Puts a whole new text with a selection into the active tab, without recording undo.
  applyEditorText(text: string, selectionStart: number, selectionEnd: number): void {
    const tab = this.editableTab();
    if (!tab) return;
    const before = tab.text;
    const change = before === text ? null : changeFromDelta(computeDelta(before, text));
    this.applyTransaction(tab, transactionBetween(before, text, { start: selectionStart, end: selectionEnd }, change), null);
  }

  /// The active tab when it can be edited (not the Markdown guide).
  private editableTab(): EditorTab | null {
    const tab = this.core.host.activeTab();
    return tab && !tab.markdownGuide ? tab : null;
  }

  /// Applies a transaction to the active tab, recorded as one undo step when
  /// `undoFrom` is given, and redraws it incrementally where it can.
  private applyTransaction(tab: EditorTab, transaction: Transaction, undoFrom: UndoFrom | null): void {
    const core = this.core;
    const { before, after, change, selection } = transaction;
    core.inputLine.commitRow(before);
    this.clearExtraCarets?.();
    if (change) seedRowIndex(before, after, change);
    core.dispatcher.dispatch(tab, transaction, { textArea: "follow", undoFrom });
    const applied = this.redrawForEdit(before, after, change);
    core.surface.revealCaret(after, selection.end);
    core.inputLine.show(after, selection.start, selection.end);
    if (!applied) core.renderer.scheduleRender(120);
  }

  /// The replacement of start..end by `text` with the selection afterwards,
  /// and the selection before it that its undo step returns to.
  private replacement(tab: EditorTab, start: number, end: number, text: string, selectionStart: number, selectionEnd: number) {
    const transaction = applyChangeSpec(tab.text, { from: start, to: end, insert: text, selection: { start: selectionStart, end: selectionEnd } });
    const old = this.core.inputLine.currentSelection();
    return { transaction, undoFrom: { beforeStart: old.start, beforeEnd: old.end } };
  }

  /// Replaces start..end by `text` as one undo step, with the selection afterwards.
  replaceRange(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void {
    const tab = this.editableTab();
    if (!tab) return;
    const { transaction, undoFrom } = this.replacement(tab, start, end, text, selectionStart, selectionEnd);
    this.clearExtraCarets?.();
    this.applyTransaction(tab, transaction, undoFrom);
  }

  /// The same replacement for edits of many rows: the redraw is left to a delayed full render.
  replaceRangeDeferred(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void {
    const core = this.core;
    const tab = this.editableTab();
    if (!tab) return;
    const { transaction, undoFrom } = this.replacement(tab, start, end, text, selectionStart, selectionEnd);
    this.clearExtraCarets?.();
    core.dispatcher.dispatch(tab, transaction, { textArea: "now", undoFrom });
    updateSyntaxScan(transaction.before, transaction.after, transaction.change, core.scanningLanguage());
    core.inputLine.refreshEditingLineLayer(transaction.after);
    core.renderer.scheduleRender(120);
  }

  insertAtCaret(text: string): void {
    const selection = this.core.inputLine.currentSelection();
    const a = Math.min(selection.start, selection.end);
    const b = Math.max(selection.start, selection.end);
    this.replaceRange(a, b, text, a + text.length, a + text.length);
  }

  /// Copies the text area's value and the selection into the active tab.
  syncTabFromEditor(selectionStart?: number, selectionEnd?: number): void {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return;
    this.core.textArea.flushEditorText();
    const input = core.el.inputLine;
    const selection =
      document.activeElement === input && core.inputLine.start !== null
        ? { start: core.inputLine.start + input.selectionStart, end: core.inputLine.start + input.selectionEnd }
        : { start: selectionStart ?? core.el.editor.selectionStart, end: selectionEnd ?? core.el.editor.selectionEnd };
    // The text area's text is taken over whole: no change is known, none is announced.
    core.dispatcher.dispatch(tab, transactionBetween(tab.text, core.el.editor.value, selection, null), { textArea: "none", announce: false });
  }

  snapshotSelection(): InputSnapshot {
    const tab = this.core.host.activeTab();
    const selection = this.core.inputLine.currentSelection();
    return { beforeText: tab?.text ?? this.core.el.editor.value, beforeStart: selection.start, beforeEnd: selection.end };
  }

  undo(): boolean {
    return this.stepHistory("undo");
  }

  redo(): boolean {
    return this.stepHistory("redo");
  }

  private stepHistory(direction: "undo" | "redo"): boolean {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return false;
    const result = core.dispatcher.stepHistory(tab, direction);
    if (!result) return false;
    this.clearSearchMarks?.();
    this.applyEditorText(result.text, result.selectionStart, result.selectionEnd);
    return true;
  }

  // --- Selection sync -----------------------------------------------------------------

  scheduleSelectionSync(): void {
    if (this.syncFrame !== null) cancelAnimationFrame(this.syncFrame);
    this.syncFrame = requestAnimationFrame(() => {
      this.syncFrame = null;
      this.syncSelection();
    });
  }

  dropSelectionSync(): void {
    if (this.syncFrame !== null) cancelAnimationFrame(this.syncFrame);
    this.syncFrame = null;
  }

  syncSelection(): void {
    const core = this.core;
    if (core.pointer.dragging() || core.enteringTab || core.host.previewShown?.()) return;
    const tab = core.host.activeTab();
    if (!tab) return;
    core.inputLine.commitSelection();
    if (core.composing) return;
    core.inputLine.show(tab.text);
    core.surface.refreshActiveRowMarks(tab.text);
    if ((core.input.caretCount?.() ?? 1) < 2) core.renderer.scheduleTransientDecorations();
    core.host.saveSession();
  }

  // --- Caret jumps --------------------------------------------------------------------

  moveCaretTo(offset: number): void {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return;
    const at = Math.max(0, Math.min(tab.text.length, offset));
    this.core.textArea.flushEditorText();
    core.el.editor.focus({ preventScroll: true });
    core.el.editor.setSelectionRange(at, at);
    core.dispatcher.select(tab, at, at);
    core.surface.revealRange(tab.text, at);
    core.surface.revealCaret(tab.text, at);
    core.inputLine.show(tab.text, at, at);
    core.surface.refreshActiveRowMarks(tab.text);
    core.inputLine.refreshEditingLineLayer(tab.text);
    core.renderer.scheduleTransientDecorations();
    core.host.saveSession();
  }

  caretToRowEnd(): void {
    const tab = this.core.host.activeTab();
    if (!tab) return;
    const selection = this.core.inputLine.currentSelection();
    this.moveCaretTo(rowEndOffset(tab.text, rowOfOffset(tab.text, selection.end)));
  }

  caretToDocumentEnd(): void {
    const tab = this.core.host.activeTab();
    if (tab) this.moveCaretTo(tab.text.length);
  }
}
