/// The edit primitives every programmatic change goes through, in one fixed
/// order of effects (undo step, text area, tab record, diagnostics, changed
/// mark and status, redraw, caret reveal, caret-line editor), and the
/// coalesced selection sync.
import type { EditorParts, EditCommands, InputSnapshot } from "./parts.ts";
import { lightMode, scanningLanguage } from "../document-language.ts";
import type { EditorTab } from "../environment.ts";
import type { UndoFrom } from "./parts.ts";
import type { TextChange } from "../text-change.ts";
import type { TextVersions } from "../text-version.ts";
import { applyChangeSpec, transactionBetween, type Transaction } from "../transaction.ts";
import { countLineBreaks, rowCount, rowEndOffset, rowOfOffset, seedRowIndex } from "../rows.ts";
import { rowsChangedByEdit } from "../syntax-scan.ts";

export class Edits implements EditCommands {
  private syncFrame: number | null = null;

  constructor(private parts: Pick<EditorParts, "caretLine" | "dispatcher" | "el" | "features" | "host" | "input" | "layout" | "painter" | "pointer" | "scans" | "textArea" | "views">) {}

  /// Updates the kept syntax scan across an edit and gives the rows whose
  /// marks changed: comment coverage and, when structural, the bracket marks.
  /// `versions`: the texts' versions, as the dispatch gave them.
  scanRowsForEdit(before: string, after: string, change: TextChange | null, versions?: TextVersions): number[] {
    const parts = this.parts;
    if (lightMode(parts.host.activeTab()) || !change) return [];
    const language = scanningLanguage(parts.host.activeTab());
    const old = parts.scans.scan(before, language, versions?.before);
    parts.scans.update(before, after, change, language, versions);
    return rowsChangedByEdit(before, after, change, old, parts.scans.scan(after, language, versions?.after));
  }

  /// Redraws after an edit: incremental when the row count changed, else the
  /// rows the change touched plus those whose marks changed. False when refused.
  redrawForEdit(before: string, after: string, change: TextChange | null, extraRows: number[] = [], versions?: TextVersions): boolean {
    const parts = this.parts;
    // Light mode draws no rows: a change of the row count is told by the change itself.
    const windowRows = change && lightMode(parts.host.activeTab()) ? parts.textArea.windowRows() : null;
    if (windowRows) {
      parts.painter.lightModeEdited(countLineBreaks(change!.insertedText) !== countLineBreaks(change!.removedText) ? windowRows.count : null);
      return true;
    }
    const markRows = this.scanRowsForEdit(before, after, change, versions);
    if (rowCount(before) !== rowCount(after) || parts.painter.renderedRowCount !== rowCount(after)) {
      return parts.painter.applyStructuralUpdate(before, after, [...markRows, ...extraRows]);
    }
    const rows = new Set<number>([...markRows, ...extraRows]);
    if (change) {
      const first = rowOfOffset(after, change.nextStart);
      const last = rowOfOffset(after, change.nextEnd);
      for (let row = first; row <= last; row++) rows.add(row);
    }
    parts.painter.renderRows(after, rows);
    return true;
  }

  /// The active tab when it can be edited (not the Markdown guide).
  private editableTab(): EditorTab | null {
    const tab = this.parts.host.activeTab();
    return tab && !tab.markdownGuide ? tab : null;
  }

  /// Applies a transaction to the active tab, recorded as one undo step when
  /// `undoFrom` is given, and redraws it incrementally where it can.
  private applyTransaction(tab: EditorTab, transaction: Transaction, undoFrom: UndoFrom | null, keepCarets = false): void {
    const parts = this.parts;
    const { before, change, selection } = transaction;
    const light = lightMode(tab);
    parts.caretLine.commitRow(before);
    if (!keepCarets) this.parts.features.clearExtraCarets();
    // In light mode the dispatch carries the rows through the text area's window.
    if (change && !light) seedRowIndex(before, transaction.after, change);
    const versions = parts.dispatcher.dispatch(tab, transaction, { textArea: "follow", undoFrom });
    // The record's text: in light mode the document the window keeps, else the transaction's own.
    const after = tab.text;
    const applied = this.redrawForEdit(before, after, change, [], versions);
    parts.layout.revealCaret(after, selection.end);
    parts.caretLine.show(after, selection.start, selection.end);
    if (!applied) parts.painter.scheduleRender(120);
  }

  /// The replacement of start..end by `text` with the selection afterwards,
  /// and the selection before it that its undo step returns to.
  private replacement(tab: EditorTab, start: number, end: number, text: string, selectionStart: number, selectionEnd: number) {
    const transaction = applyChangeSpec(tab.text, { from: start, to: end, insert: text, selection: { start: selectionStart, end: selectionEnd } });
    const old = this.parts.caretLine.currentSelection();
    return { transaction, undoFrom: { beforeStart: old.start, beforeEnd: old.end } };
  }

  /// Replaces start..end by `text` as one undo step, with the selection afterwards.
  replaceRange(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void {
    const tab = this.editableTab();
    if (!tab) return;
    const { transaction, undoFrom } = this.replacement(tab, start, end, text, selectionStart, selectionEnd);
    this.parts.features.clearExtraCarets();
    this.applyTransaction(tab, transaction, undoFrom);
  }

  /// Applies a feature's transaction to the active tab as one undo step from
  /// `undoFrom`; the extra carets stay when the feature keeps them itself.
  applyEdit(transaction: Transaction, undoFrom: UndoFrom, keepCarets: boolean): void {
    const tab = this.editableTab();
    if (!tab || tab.text !== transaction.before) return;
    this.applyTransaction(tab, transaction, undoFrom, keepCarets);
  }

  /// The same replacement for edits of many rows: the redraw is left to a delayed full render.
  replaceRangeDeferred(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void {
    const parts = this.parts;
    const tab = this.editableTab();
    if (!tab) return;
    const { transaction, undoFrom } = this.replacement(tab, start, end, text, selectionStart, selectionEnd);
    this.parts.features.clearExtraCarets();
    parts.dispatcher.dispatch(tab, transaction, { textArea: "now", undoFrom });
    // The record's text: in light mode the document the text area's window keeps.
    const after = tab.text;
    if (lightMode(tab)) {
      // Light mode draws no rows: the edit is told by its change, as every other edit there.
      this.redrawForEdit(transaction.before, after, transaction.change);
      return;
    }
    parts.scans.update(transaction.before, after, transaction.change, scanningLanguage(parts.host.activeTab()));
    parts.caretLine.refreshEditingLineLayer(after);
    parts.painter.scheduleRender(120);
  }

  insertAtCaret(text: string): void {
    const selection = this.parts.caretLine.currentSelection();
    const a = Math.min(selection.start, selection.end);
    const b = Math.max(selection.start, selection.end);
    this.replaceRange(a, b, text, a + text.length, a + text.length);
  }

  /// Copies the text area's value and the selection into the active tab.
  syncTabFromEditor(selectionStart?: number, selectionEnd?: number): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    if (parts.textArea.textAreaPending()) {
      // The text area is behind the record, which holds every edit: catching
      // it up here would make the caller (a save) wait for its layout.
      const selection = parts.caretLine.currentSelection();
      parts.dispatcher.select(tab, selectionStart ?? selection.start, selectionEnd ?? selection.end);
      return;
    }
    const input = parts.el.caretLineInput;
    const selection =
      document.activeElement === input && parts.caretLine.start !== null
        ? { start: parts.caretLine.start + input.selectionStart, end: parts.caretLine.start + input.selectionEnd }
        : { start: selectionStart ?? parts.el.editor.selectionStart, end: selectionEnd ?? parts.el.editor.selectionEnd };
    // The text area's text is taken over whole: no change is known, none is announced.
    parts.dispatcher.dispatch(tab, transactionBetween(tab.text, parts.el.editor.value, selection, null), { textArea: "none", announce: false });
  }

  snapshotSelection(): InputSnapshot {
    const tab = this.parts.host.activeTab();
    const selection = this.parts.caretLine.currentSelection();
    return { beforeText: tab?.text ?? this.parts.el.editor.value, beforeStart: selection.start, beforeEnd: selection.end };
  }

  undo(): boolean {
    return this.stepHistory("undo");
  }

  redo(): boolean {
    return this.stepHistory("redo");
  }

  private stepHistory(direction: "undo" | "redo"): boolean {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return false;
    const result = parts.dispatcher.stepHistory(tab, direction);
    if (!result) return false;
    this.parts.features.clearSearchMarks();
    // The step's own change is applied: finding it by comparing the two texts costs the document's length.
    if (this.editableTab()) this.applyTransaction(tab, transactionBetween(tab.text, result.text, { start: result.selectionStart, end: result.selectionEnd }, result.change), null);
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
    const parts = this.parts;
    if (parts.pointer.dragging() || parts.views.entering || parts.host.previewShown()) return;
    const tab = parts.host.activeTab();
    if (!tab) return;
    const selection = parts.caretLine.commitSelection();
    if (parts.input.composing) return;
    if (!parts.caretLine.showsAlready(tab.text, selection.start, selection.end)) parts.caretLine.show(tab.text);
    parts.layout.refreshActiveRowMarks(tab.text);
    if (parts.features.caretCount() < 2) parts.painter.scheduleTransientDecorations();
    parts.host.saveSession();
  }

  // --- Caret jumps --------------------------------------------------------------------

  moveCaretTo(offset: number): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    const at = Math.max(0, Math.min(tab.text.length, offset));
    this.parts.textArea.flushTextArea();
    parts.el.editor.focus({ preventScroll: true });
    parts.el.editor.setSelectionRange(at, at);
    parts.dispatcher.select(tab, at, at);
    parts.layout.revealRange(tab.text, at);
    parts.layout.revealCaret(tab.text, at);
    parts.caretLine.show(tab.text, at, at);
    parts.layout.refreshActiveRowMarks(tab.text);
    parts.caretLine.refreshEditingLineLayer(tab.text);
    parts.painter.scheduleTransientDecorations();
    parts.host.saveSession();
  }

  caretToRowEnd(): void {
    const tab = this.parts.host.activeTab();
    if (!tab) return;
    const selection = this.parts.caretLine.currentSelection();
    this.moveCaretTo(rowEndOffset(tab.text, rowOfOffset(tab.text, selection.end)));
  }

  /// Selects the whole document in the text area; the caret-line editor is left.
  selectAll(): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    parts.textArea.flushTextArea();
    parts.el.editor.focus({ preventScroll: true });
    parts.el.editor.setSelectionRange(0, tab.text.length);
    parts.dispatcher.select(tab, 0, tab.text.length);
    parts.caretLine.hide();
    this.scheduleSelectionSync();
  }

  caretToDocumentEnd(): void {
    const tab = this.parts.host.activeTab();
    if (tab) this.moveCaretTo(tab.text.length);
  }
}
