/// Per-tab undo history of text deltas, bounded by a count and a size
/// budget and guarded by state ids so a step only applies to the text it
/// was recorded for.
import { changeFromDelta, computeDelta, deltaFits, holdsAt, ownCopy, sliceText, type TextChange, type TextDelta } from "./text-change.ts";

export interface UndoEntry {
  delta: TextDelta;
  beforeStart: number;
  beforeEnd: number;
  afterStart: number;
  afterEnd: number;
  beforeStateId: number;
  afterStateId: number;
}

export const UNDO_MAX_ENTRIES = 120;
/// Characters are counted as two bytes each.
export const UNDO_MAX_BYTES = 16 * 1024 * 1024;

interface TabHistory {
  undo: UndoEntry[];
  redo: UndoEntry[];
  weightUndo: number;
  weightRedo: number;
}

/// The text and selection an undo or redo leads to, with the change from
/// the text it was given to that text (so no one has to find it again by
/// comparing two whole documents).
export interface HistoryResult {
  text: string;
  selectionStart: number;
  selectionEnd: number;
  change: TextChange;
}

function weight(entry: UndoEntry): number {
  return (entry.delta.removedText.length + entry.delta.insertedText.length) * 2;
}

export class UndoHistory {
  private histories = new Map<string, TabHistory>();
  private stateIds = new Map<string, number>();
  private nextStateId = 1;

  private history(tabId: string): TabHistory {
    let found = this.histories.get(tabId);
    if (!found) {
      found = { undo: [], redo: [], weightUndo: 0, weightRedo: 0 };
      this.histories.set(tabId, found);
    }
    return found;
  }

  /// The tab's current state id, allocated when first needed.
  stateId(tabId: string): number {
    let id = this.stateIds.get(tabId);
    if (id === undefined) {
      id = this.nextStateId++;
      this.stateIds.set(tabId, id);
    }
    return id;
  }

  /// Records one step; returns false when nothing changed.
  record(
    tabId: string,
    beforeText: string,
    beforeStart: number,
    beforeEnd: number,
    afterText: string,
    afterStart: number,
    afterEnd: number,
    delta?: TextDelta | null,
  ): boolean {
    // The selections first: comparing two texts of one length costs their length.
    if (beforeStart === afterStart && beforeEnd === afterEnd && beforeText === afterText) return false;
    const beforeStateId = this.stateId(tabId);
    const afterStateId = this.nextStateId++;
    const found = deltaFits(delta, beforeText, afterText) ? delta! : computeDelta(beforeText, afterText);
    const entry: UndoEntry = {
      // The step's texts are kept apart from the documents they were cut from, which may be replaced many times over while the step is kept.
      delta: { ...found, removedText: ownCopy(found.removedText, beforeText), insertedText: ownCopy(found.insertedText, afterText) },
      beforeStart,
      beforeEnd,
      afterStart,
      afterEnd,
      beforeStateId,
      afterStateId,
    };
    const history = this.history(tabId);
    history.undo.push(entry);
    history.weightUndo += weight(entry);
    history.redo = [];
    history.weightRedo = 0;
    this.stateIds.set(tabId, afterStateId);
    this.trim(history, "undo");
    return true;
  }

  private trim(history: TabHistory, which: "undo" | "redo"): void {
    const list = history[which];
    const weightKey = which === "undo" ? "weightUndo" : "weightRedo";
    while (list.length > UNDO_MAX_ENTRIES) history[weightKey] -= weight(list.shift()!);
    while (list.length > 1 && history[weightKey] > UNDO_MAX_BYTES) history[weightKey] -= weight(list.shift()!);
  }

  /// Undoes the last step if it was recorded for `text`; null when refused.
  undo(tabId: string, text: string): HistoryResult | null {
    const history = this.histories.get(tabId);
    const entry = history?.undo[history.undo.length - 1];
    if (!history || !entry) return null;
    if (this.stateIds.get(tabId) !== entry.afterStateId) return null;
    const { delta } = entry;
    if (text.length !== delta.afterLength || !holdsAt(text, delta.start, delta.insertedText)) return null;
    const result = sliceText(text, 0, delta.start) + delta.removedText + sliceText(text, delta.start + delta.insertedText.length, text.length);
    history.undo.pop();
    history.weightUndo -= weight(entry);
    history.redo.push(entry);
    history.weightRedo += weight(entry);
    this.trim(history, "redo");
    this.stateIds.set(tabId, entry.beforeStateId);
    const change = changeFromDelta({ ...delta, removedText: delta.insertedText, insertedText: delta.removedText });
    return { text: result, selectionStart: entry.beforeStart, selectionEnd: entry.beforeEnd, change };
  }

  /// Redoes the last undone step if it fits `text`; null when refused.
  redo(tabId: string, text: string): HistoryResult | null {
    const history = this.histories.get(tabId);
    const entry = history?.redo[history.redo.length - 1];
    if (!history || !entry) return null;
    if (this.stateIds.get(tabId) !== entry.beforeStateId) return null;
    const { delta } = entry;
    if (text.length !== delta.beforeLength || !holdsAt(text, delta.start, delta.removedText)) return null;
    const result = sliceText(text, 0, delta.start) + delta.insertedText + sliceText(text, delta.start + delta.removedText.length, text.length);
    history.redo.pop();
    history.weightRedo -= weight(entry);
    history.undo.push(entry);
    history.weightUndo += weight(entry);
    this.trim(history, "undo");
    this.stateIds.set(tabId, entry.afterStateId);
    return { text: result, selectionStart: entry.afterStart, selectionEnd: entry.afterEnd, change: changeFromDelta(delta) };
  }

  /// Marks the tab's text as changed outside the history, so older steps no longer apply.
  invalidate(tabId: string): void {
    this.stateIds.set(tabId, this.nextStateId++);
  }

  /// Drops a closed tab's lists and state id.
  forget(tabId: string): void {
    this.histories.delete(tabId);
    this.stateIds.delete(tabId);
  }

  depth(tabId: string): { undo: number; redo: number } {
    const history = this.histories.get(tabId);
    return { undo: history?.undo.length ?? 0, redo: history?.redo.length ?? 0 };
  }
}
