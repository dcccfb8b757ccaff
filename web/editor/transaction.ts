/// A change to a document as one value: the range replaced, the text put in
/// its place and the selection afterwards. Applied to a document it gives a
/// transaction holding both texts, the exact change and the selection, which
/// the editor's dispatch then carries into the text area, the tab record and
/// the undo history.
import { changeBetween, sliceText, type TextChange, type TextDelta, deltaFromChange } from "./text-change.ts";

/// A selection in document offsets (start may lie after end).
export interface SelectionRange {
  start: number;
  end: number;
}

export interface ChangeSpec {
  /// The range of the document replaced, in either order; clamped to the document.
  from: number;
  to: number;
  insert: string;
  /// The selection afterwards, as given; by default a caret after the inserted text.
  selection?: SelectionRange;
}

export interface Transaction {
  readonly before: string;
  readonly after: string;
  /// The change from `before` to `after`, null when the text stayed the same.
  readonly change: TextChange | null;
  readonly selection: SelectionRange;
}

/// Applies a change to a document. The document is read through slices, so a
/// document held in pieces (light mode's) is not copied whole.
export function applyChangeSpec(doc: string, spec: ChangeSpec): Transaction {
  const a = Math.max(0, Math.min(doc.length, Math.min(spec.from, spec.to)));
  const b = Math.max(0, Math.min(doc.length, Math.max(spec.from, spec.to)));
  const after = sliceText(doc, 0, a) + spec.insert + sliceText(doc, b, doc.length);
  const caret = a + spec.insert.length;
  const change: TextChange = { beforeStart: a, beforeEnd: b, nextStart: a, nextEnd: caret, removedText: sliceText(doc, a, b), insertedText: spec.insert };
  return { before: doc, after, change, selection: spec.selection ?? { start: caret, end: caret } };
}

/// The transaction from one whole text to another: the given change when it
/// is known (an input event's), else the one found from the texts' common ends.
export function transactionBetween(before: string, after: string, selection: SelectionRange, change?: TextChange | null): Transaction {
  return { before, after, change: change !== undefined ? change : changeBetween(before, after), selection };
}

/// A transaction that only moves the selection.
export function selectionTransaction(doc: string, selection: SelectionRange): Transaction {
  return { before: doc, after: doc, change: null, selection };
}

/// The undo form of a transaction's change, null without one.
export function transactionDelta(transaction: Transaction): TextDelta | null {
  return transaction.change ? deltaFromChange(transaction.change, transaction.before, transaction.after) : null;
}
