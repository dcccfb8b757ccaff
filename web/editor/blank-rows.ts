/// Empties whitespace-only rows next to the caret after typing, so stray
/// indentation is not left behind on rows the user moved away from.
import { rowIndex, rowOfOffset, type Range, type RowIndex } from "./rows.ts";
import { rowEndIn, rowStartIn, sliceAfterChange, sliceText, type TextChange } from "./text-change.ts";

export interface BlankRowCleanup {
  text: string;
  selectionStart: number;
  selectionEnd: number;
  changed: boolean;
  rows: number[];
}

const CLEANUP_INPUT_TYPES = new Set([
  "insertText",
  "insertLineBreak",
  "insertParagraph",
  "deleteContentBackward",
  "deleteContentForward",
]);

/// Whether the cleanup runs after an input of this type in a file of this extension.
export function cleanupApplies(inputType: string, extension: string | null, composing: boolean): boolean {
  if (composing || !CLEANUP_INPUT_TYPES.has(inputType)) return false;
  return extension !== "md" && extension !== "txt";
}

function isBlankRow(row: string): boolean {
  return row.length > 0 && /^[ \t\u3000]+$/.test(row);
}

/// The row holding an offset and the rows before and after it, as ranges.
type RowsNear = (offset: number) => Range[];

function rowsNearIn(rows: RowIndex): RowsNear {
  return (offset) => {
    const row = rows.rowOf(offset);
    const near: Range[] = [];
    for (const r of [row - 1, row, row + 1]) if (r >= 1 && r <= rows.count) near.push({ start: rows.rowStart(r), end: rows.rowEnd(r) });
    return near;
  };
}

/// The same found by reading around the offset, for a text of `length` characters read through `read`.
function rowsNearRead(read: (from: number, to: number) => string, length: number): RowsNear {
  const rowAt = (offset: number): Range => ({ start: rowStartIn(read, offset), end: rowEndIn(read, length, offset) });
  return (offset) => {
    const row = rowAt(offset);
    const near = row.start > 0 ? [rowAt(row.start - 1), row] : [row];
    if (row.end < length) near.push(rowAt(row.end + 1));
    return near;
  };
}

/// The whitespace-only rows next to the selection's ends that the clean-up
/// empties (those the selection does not touch), read through `read(from, to)`.
function blankNeighbours(read: (from: number, to: number) => string, start: number, end: number, rowsNear: RowsNear): Range[] {
  const candidates = new Map<number, Range>();
  for (const offset of [start, end]) for (const row of rowsNear(offset)) candidates.set(row.start, row);
  const cleared: Range[] = [];
  for (const { start: rowStart, end: rowEnd } of [...candidates.values()].sort((a, b) => a.start - b.start)) {
    if (!isBlankRow(read(rowStart, rowEnd))) continue;
    const touches =
      (start >= rowStart && start <= rowEnd) || (end >= rowStart && end <= rowEnd) || (start < rowStart && end > rowEnd);
    if (!touches) cleared.push({ start: rowStart, end: rowEnd });
  }
  return cleared;
}

/// The selection's ends once `cleared` (ranges before or beside them) are emptied.
function selectionAfterClearing(cleared: Range[], selectionStart: number, selectionEnd: number): { selectionStart: number; selectionEnd: number } {
  let removedBeforeStart = 0;
  let removedBeforeEnd = 0;
  for (const range of cleared) {
    if (range.end <= selectionStart) removedBeforeStart += range.end - range.start;
    if (range.end <= selectionEnd) removedBeforeEnd += range.end - range.start;
  }
  return { selectionStart: selectionStart - removedBeforeStart, selectionEnd: selectionEnd - removedBeforeEnd };
}

/// `rows`: the text's row split, when the caller holds it.
export function stripBlankNeighbourRows(text: string, selectionStart: number, selectionEnd: number, rows: RowIndex = rowIndex(text)): BlankRowCleanup {
  const start = Math.min(selectionStart, selectionEnd);
  const end = Math.max(selectionStart, selectionEnd);
  const cleared = blankNeighbours((from, to) => text.slice(from, to), start, end, rowsNearIn(rows));
  if (cleared.length === 0) return { text, selectionStart, selectionEnd, changed: false, rows: [] };
  let result = "";
  let last = 0;
  const newStarts: number[] = [];
  let removedSoFar = 0;
  for (const range of cleared) {
    result += text.slice(last, range.start);
    last = range.end;
    newStarts.push(range.start - removedSoFar);
    removedSoFar += range.end - range.start;
  }
  result += text.slice(last);
  return {
    text: result,
    ...selectionAfterClearing(cleared, selectionStart, selectionEnd),
    changed: true,
    rows: newStarts.map((offset) => rowOfOffset(result, offset)),
  };
}

/// The clean-up after a change (a line break with its indentation), given as
/// one change from the text before it: the rows near the change are read from
/// that text and the inserted text through slices, so a document held in
/// pieces (light mode's) is neither joined nor compared whole, and no row
/// split is needed; null when nothing is emptied.
export function stripBlankRowsAfterChange(
  before: string,
  change: TextChange,
  selectionStart: number,
  selectionEnd: number,
): { change: TextChange; selectionStart: number; selectionEnd: number } | null {
  const read = (from: number, to: number) => sliceAfterChange(before, change, from, to);
  const length = before.length + change.insertedText.length - (change.beforeEnd - change.beforeStart);
  const cleared = blankNeighbours(read, Math.min(selectionStart, selectionEnd), Math.max(selectionStart, selectionEnd), rowsNearRead(read, length));
  if (cleared.length === 0) return null;
  // One range of the text after the change holds the change and every emptied row.
  const from = Math.min(change.nextStart, cleared[0].start);
  const to = Math.max(change.nextEnd, cleared[cleared.length - 1].end);
  let inserted = "";
  let last = from;
  for (const range of cleared) {
    inserted += read(last, range.start);
    last = range.end;
  }
  inserted += read(last, to);
  const beforeEnd = to - (change.nextEnd - change.beforeEnd);
  return {
    change: { beforeStart: from, beforeEnd, nextStart: from, nextEnd: from + inserted.length, removedText: sliceText(before, from, beforeEnd), insertedText: inserted },
    ...selectionAfterClearing(cleared, selectionStart, selectionEnd),
  };
}
