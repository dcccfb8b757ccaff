/// The one writer of a tab's document: its text, its selection and its undo
/// history change only here, and only here are its diagnostics dropped and
/// its change announced, always in the same order (undo step, text area, tab
/// record, diagnostics, changed mark and status; in light mode the text
/// area's window comes first, since the step is recorded on the document it keeps).
import type { EditorTab } from "../environment.ts";
import type { DispatchHost, DispatchOptions, TextAreaWriter, Dispatch } from "./parts.ts";
import { UndoHistory, type HistoryResult } from "../undo.ts";
import { transactionDelta, type SelectionRange, type Transaction } from "../transaction.ts";
import { adoptRowIndex, seedRowIndex } from "../rows.ts";
import { renumber, versionOf, type TextVersions } from "../text-version.ts";
import { sameText } from "../text-change.ts";

export class EditDispatch implements Dispatch {
  private readonly history = new UndoHistory();

  constructor(private host: DispatchHost, private textArea: TextAreaWriter) {}

  /// Applies a transaction to a tab. In light mode the text area's window
  /// takes the change first, and the record takes the document the window
  /// keeps (the same text, with its rows), so the step and the rest read
  /// that document rather than a copy. A change of the text gives the tab a
  /// new version; the versions before and after are the answer.
  dispatch(tab: EditorTab, transaction: Transaction, options: DispatchOptions): TextVersions {
    const { selection, change } = transaction;
    const from = options.undoFrom;
    const windowWrite = options.windowFrom ?? (change && (options.textArea === "follow" || options.textArea === "now") ? { text: transaction.before, change } : null);
    const written = windowWrite ? this.textArea.writeWindow(windowWrite.text, windowWrite.change, selection) : null;
    const after = written ? written.text : transaction.after;
    if (from) {
      this.history.record(tab.id, from.beforeText ?? transaction.before, from.beforeStart, from.beforeEnd, after, selection.start, selection.end, transactionDelta(transaction));
    }
    switch (written ? "none" : options.textArea) {
      case "follow":
        this.textArea.updateTextArea(after, change, selection.start, selection.end);
        break;
      case "defer":
        this.textArea.deferTextArea(after, selection.start, selection.end);
        break;
      case "now":
      case "now-compared":
        this.textArea.writeTextArea(after, options.textArea === "now" ? change : undefined);
        this.textArea.selectTextArea(selection.start, selection.end);
        break;
      case "none":
        break;
    }
    // The row split of the new text comes from the old one and the change, not a new scan.
    const rows = written ?? (change ? seedRowIndex(transaction.before, after, change) : null);
    const versions = { before: versionOf(tab), after: 0 };
    // A transaction without a change may still take over another text (the text area's, one from outside).
    versions.after = change || !sameText(transaction.before, after) ? renumber(tab) : versions.before;
    if (rows && !written) adoptRowIndex(rows, change, versions.after);
    tab.text = after;
    this.writeSelection(tab, selection);
    if (options.announce === false) return versions;
    this.host.dropDiagnostics(tab);
    this.host.tabChanged(tab, transaction.before, transaction.change, rows?.count, versions);
    return versions;
  }

  /// Moves a tab's selection (the text areas are the caller's).
  select(tab: EditorTab, start: number, end: number): void {
    this.writeSelection(tab, { start, end });
  }

  private writeSelection(tab: EditorTab, selection: SelectionRange): void {
    tab.selectionStart = selection.start;
    tab.selectionEnd = selection.end;
  }

  /// Records one undo step given as two texts with their selections (the editor's public `recordUndo`).
  recordUndo(tab: EditorTab, beforeText: string, beforeStart: number, beforeEnd: number, afterText: string, afterStart: number, afterEnd: number): void {
    this.history.record(tab.id, beforeText, beforeStart, beforeEnd, afterText, afterStart, afterEnd);
  }

  /// Takes the last undo or redo step of a tab for its current text; the
  /// caller applies the result without recording it.
  stepHistory(tab: EditorTab, direction: "undo" | "redo"): HistoryResult | null {
    return direction === "undo" ? this.history.undo(tab.id, tab.text) : this.history.redo(tab.id, tab.text);
  }

  forgetHistory(tabId: string): void {
    this.history.forget(tabId);
  }

  historyDepth(tabId: string): { undo: number; redo: number } {
    return this.history.depth(tabId);
  }
}
