/// Very long rows (a minified file) are drawn in part: the layers that lay
/// out a row's text hold only a slice of it around what must be seen, led by
/// an empty gap as wide as the characters before the slice. The engine lays
/// out a row's whole text on every change, so a row of megabytes would cost
/// seconds a key in each layer that holds it.
import { ROW_DETAIL_LIMIT } from "./row-html.ts";
import { escapeHtml } from "./row-html.ts";
import { snapToCharacter } from "./caret-moves.ts";
import { offsetInRowAtColumn } from "./hit-test.ts";

/// Rows longer than this are sliced. Measured in the editor: a key in a
/// row of 10,000 characters held whole costs about what a key in a sliced
/// row of any length does (60 to 100 ms against 30 to 76 ms at 40,000), and
/// one of 19,000 about twice that.
export const LONG_ROW = 10_000;
/// Characters kept either side of the part that must be seen.
export const SLICE_MARGIN = 1_500;
/// The longest part a slice is made to show; a selection longer than this
/// within one long row is left to the text area.
export const SLICE_MAX_SHOWN = 50_000;

/// Row-relative offsets of a slice: [start, end).
export interface RowSlice {
  start: number;
  end: number;
}

/// The slice of a row that shows row offsets from..to with a margin either
/// side, or null when the row is short enough to draw whole. A slice starts
/// at the row's start or past its coloured head, so the head is drawn whole
/// or not at all, and never splits a surrogate pair.
export function rowSlice(rowText: string, from: number, to: number): RowSlice | null {
  const length = rowText.length;
  if (length <= LONG_ROW) return null;
  const low = Math.max(0, Math.min(length, Math.min(from, to)));
  const high = Math.max(0, Math.min(length, Math.max(from, to)));
  let start = low - SLICE_MARGIN;
  if (start < ROW_DETAIL_LIMIT) start = 0;
  const end = snapToCharacter(rowText, Math.min(length, high + SLICE_MARGIN), true);
  return { start: snapToCharacter(rowText, start), end };
}

/// The row offsets that the columns in view cover (`left` and `width` in px).
export function columnsInView(rowText: string, left: number, width: number, characterWidth: number, tabSize: number): { from: number; to: number } {
  return {
    from: offsetInRowAtColumn(rowText, left / characterWidth, tabSize),
    to: offsetInRowAtColumn(rowText, (left + width) / characterWidth, tabSize),
  };
}

/// True when a slice still shows from..to with at least half its margin on
/// each side that is not the row's own edge, so it need not be cut again.
export function sliceHolds(slice: RowSlice, from: number, to: number, rowLength: number): boolean {
  const low = Math.min(from, to);
  const high = Math.max(from, to);
  const room = SLICE_MARGIN / 2;
  const startOk = slice.start === 0 ? low >= 0 : low >= slice.start + room;
  const endOk = slice.end >= rowLength ? high <= rowLength : high <= slice.end - room;
  return startOk && endOk;
}

/// Character cells before a row offset: tabs to the next multiple of
/// `tabSize`, a surrogate pair one cell (as the hit test counts them).
export function cellsBefore(rowText: string, offset: number, tabSize = 4): number {
  let cells = 0;
  const end = Math.min(offset, rowText.length);
  for (let index = 0; index < end; index++) {
    const code = rowText.charCodeAt(index);
    if (code === 9) cells += tabSize - (cells % tabSize);
    else if (code < 0xdc00 || code > 0xdfff) cells++;
  }
  return cells;
}

/// The empty lead of a sliced row: as wide as the characters before the
/// slice, carrying the slice's offsets for the hit test and the layers.
export function sliceGapHtml(slice: RowSlice, widthPx: number): string {
  return `<span class="row-slice-gap" data-from="${slice.start}" data-to="${slice.end}" style="width: ${widthPx.toFixed(3)}px"></span>`;
}

/// A sliced row's inner HTML: from the row's start, its head as `head`
/// builds it (colour and marks); past the head, plain text after the gap.
export function slicedRowHtml(rowText: string, slice: RowSlice, characterWidth: number, tabSize: number, head: (headText: string) => string): string {
  if (slice.start === 0) return sliceGapHtml(slice, 0) + head(rowText.slice(0, slice.end));
  const gap = cellsBefore(rowText, slice.start, tabSize) * characterWidth;
  return sliceGapHtml(slice, gap) + escapeHtml(rowText.slice(slice.start, slice.end));
}
