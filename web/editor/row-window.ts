/// The rows of a document that a windowed text area holds: a run of whole
/// rows around the caret or the view, with the rows above and below stood in
/// for by the text area's padding. Windows start and end on row boundaries,
/// so a character is never split at an edge, and the line break after the
/// last row stays outside, so the text area shows exactly the window's rows.
import type { RowIndex } from "./rows.ts";

/// Rows a window holds. The engine lays out a text area's whole text on
/// every change (about 65 to 95 µs a row of code), so this bounds the cost of
/// a key and of a move of the window.
export const WINDOW_ROWS = 1_200;
/// The fewest rows the first window of a document just opened holds (it holds
/// three screens of rows when that is more).
export const FIRST_WINDOW_MIN_ROWS = 200;
/// A window moves once the caret or the view comes this close to an edge
/// that is not the document's own.
export const WINDOW_MARGIN_ROWS = 300;

/// The rows of a window and of its document (counted from 1).
export type WindowRows = Pick<RowWindow, "firstRow" | "lastRow" | "rows">;

export interface RowWindow {
  /// Document offsets of the window's text: [start, end).
  start: number;
  end: number;
  /// Its first and last rows (counted from 1) and the document's row count.
  firstRow: number;
  lastRow: number;
  rows: number;
}

/// The window of `size` rows centred on `row` (or on the middle of a range of
/// rows) of the document whose rows `index` holds.
export function windowAround(index: RowIndex, row: number, lastRow = row, size = WINDOW_ROWS): RowWindow {
  const rows = index.count;
  const middle = Math.round((Math.max(1, row) + Math.min(rows, lastRow)) / 2);
  let firstRow = Math.max(1, middle - Math.floor(size / 2));
  const last = Math.min(rows, firstRow + size - 1);
  firstRow = Math.max(1, Math.min(firstRow, last - size + 1));
  return { start: index.rowStart(firstRow), end: index.rowEnd(last), firstRow, lastRow: last, rows };
}

/// True when rows first..last lie inside the window, away from any edge
/// that another row lies beyond.
export function rowsWellInside(window: RowWindow, first: number, last: number): boolean {
  const margin = Math.min(WINDOW_MARGIN_ROWS, Math.floor((window.lastRow - window.firstRow) / 4));
  const topOk = window.firstRow === 1 ? first >= 1 : first >= window.firstRow + margin;
  const bottomOk = window.lastRow === window.rows ? last <= window.rows : last <= window.lastRow - margin;
  return topOk && bottomOk;
}

/// A document offset as an offset of the window's text (clamped to the window).
export function toWindowOffset(window: RowWindow, offset: number): number {
  return Math.max(0, Math.min(window.end - window.start, offset - window.start));
}

export function insideWindow(window: RowWindow, offset: number): boolean {
  return offset >= window.start && offset <= window.end;
}
