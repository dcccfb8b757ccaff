/// Empties whitespace-only rows next to the caret after typing, so stray
/// indentation is not left behind on rows the user moved away from.
import { rowIndex, rowOfOffset, type RowIndex } from "./rows.ts";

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

/// `rows`: the text's row split, when the caller holds it.
export function stripBlankNeighbourRows(text: string, selectionStart: number, selectionEnd: number, rows: RowIndex = rowIndex(text)): BlankRowCleanup {
  const start = Math.min(selectionStart, selectionEnd);
  const end = Math.max(selectionStart, selectionEnd);
  const total = rows.count;
  const candidates = new Set<number>();
  for (const offset of [start, end]) {
    const row = rows.rowOf(offset);
    for (const r of [row - 1, row, row + 1]) if (r >= 1 && r <= total) candidates.add(r);
  }
  const cleared: { start: number; end: number }[] = [];
  for (const row of [...candidates].sort((a, b) => a - b)) {
    const rowStart = rows.rowStart(row);
    const rowEnd = rows.rowEnd(row);
    if (!isBlankRow(text.slice(rowStart, rowEnd))) continue;
    const touches =
      (start >= rowStart && start <= rowEnd) || (end >= rowStart && end <= rowEnd) || (start < rowStart && end > rowEnd);
    if (!touches) cleared.push({ start: rowStart, end: rowEnd });
  }
  if (cleared.length === 0) return { text, selectionStart, selectionEnd, changed: false, rows: [] };
  let result = "";
  let last = 0;
  let removedBeforeStart = 0;
  let removedBeforeEnd = 0;
  const newStarts: number[] = [];
  let removedSoFar = 0;
  for (const range of cleared) {
    result += text.slice(last, range.start);
    last = range.end;
    newStarts.push(range.start - removedSoFar);
    const length = range.end - range.start;
    removedSoFar += length;
    if (range.end <= selectionStart) removedBeforeStart += length;
    if (range.end <= selectionEnd) removedBeforeEnd += length;
  }
  result += text.slice(last);
  return {
    text: result,
    selectionStart: selectionStart - removedBeforeStart,
    selectionEnd: selectionEnd - removedBeforeEnd,
    changed: true,
    rows: newStarts.map((offset) => rowOfOffset(result, offset)),
  };
}
