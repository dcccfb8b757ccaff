/// The one writer of a tab's document: its text, its selection and its undo
/// history change only here, and only here are its diagnostics dropped and
/// its change announced, always in the same order (undo step, text area, tab
/// record, diagnostics, changed mark and status).
import type { EditorTab } from "../environment.ts";
import type { TextChange } from "../text-change.ts";
import { UndoHistory, type HistoryResult } from "../undo.ts";
import { transactionDelta, type SelectionRange, type Transaction } from "../transaction.ts";

/// What the dispatch needs from the page: the effects of an edit outside the editor.
export interface DispatchHost {
  dropDiagnostics(tab: EditorTab): void;
  tabChanged(tab: EditorTab): void;
}

/// The text area's side of a change (its copy of the text may lag behind the document).
export interface TextAreaWriter {
  /// At once while the text area has the focus, else once typing pauses.
  updateEditorText(text: string, change: TextChange | null, start: number, end: number): void;
  /// Once typing pauses.
  deferEditorText(text: string, start: number, end: number): void;
  /// At once, replacing only the changed range (found by comparison without a change).
  writeEditorText(text: string, change?: TextChange | null): void;
  /// Sets the text area's selection at once (after `writeEditorText`).
  selectEditorText(start: number, end: number): void;
}

/// How the text area takes a dispatched change: `follow`, `defer` and `now`
/// as the writer's methods above (`now-compared` finds the range by comparing
/// with the text area's own value); `none` when it holds the text already.
export type TextAreaTake = "follow" | "defer" | "now" | "now-compared" | "none";

/// The selection before a change that its undo step returns to, with the text
/// it was taken on (by default the transaction's text before).
export interface UndoFrom {
  beforeText?: string;
  beforeStart: number;
  beforeEnd: number;
}

export interface DispatchOptions {
  textArea: TextAreaTake;
  /// Recorded as one undo step from this selection; nothing is recorded without it.
  undoFrom?: UndoFrom | null;
  /// False when the change needs no announcing: it was announced already (a
  /// composition's steps) or the tab takes over a text it held all along.
  announce?: boolean;
}

export class EditDispatch {
  private readonly history = new UndoHistory();

  constructor(private host: DispatchHost, private textArea: TextAreaWriter) {}

  /// Applies a transaction to a tab.
  dispatch(tab: EditorTab, transaction: Transaction, options: DispatchOptions): void {
    const { after, selection } = transaction;
    const from = options.undoFrom;
    if (from) {
      this.history.record(tab.id, from.beforeText ?? transaction.before, from.beforeStart, from.beforeEnd, after, selection.start, selection.end, transactionDelta(transaction));
    }
    switch (options.textArea) {
      case "follow":
        this.textArea.updateEditorText(after, transaction.change, selection.start, selection.end);
        break;
      case "defer":
        this.textArea.deferEditorText(after, selection.start, selection.end);
        break;
      case "now":
      case "now-compared":
        this.textArea.writeEditorText(after, options.textArea === "now" ? transaction.change : undefined);
        this.textArea.selectEditorText(selection.start, selection.end);
        break;
      case "none":
        break;
    }
    tab.text = after;
    this.writeSelection(tab, selection);
    if (options.announce === false) return;
    this.host.dropDiagnostics(tab);
    this.host.tabChanged(tab);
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
