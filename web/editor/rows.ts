/// The row model: texts hold LF line breaks only, rows count from 1, ranges
/// are {start, end} offsets with the end excluded.
import { holdsAt } from "./text-change.ts";

export interface Range {
  start: number;
  end: number;
}

/// The rows of one text with their start offsets.
export interface RowIndex {
  text: string;
  /// A typed array, so carrying a split across an edit is one block copy and
  /// one tight loop. Reading it makes a carried split whole (see `Split`).
  readonly starts: Float64Array;
  readonly count: number;
  /// Row of an offset (clamped to the text): one plus the number of LFs before it.
  rowOf(offset: number): number;
  /// Start offset of row n; the text length when there are fewer rows.
  rowStart(row: number): number;
  /// End offset of row n (at its LF, or the text's end).
  rowEnd(row: number): number;
}

/// A split whose starts from row index `from` on lie `shift` after those
/// of its base array. An edit inside one row moves every later start by the
/// same amount, so the split after it shares the one before's array and
/// keeps the move apart: typing along a row of a file of a million rows then
/// copies nothing. The array is made whole once something reads it directly.
class Split implements RowIndex {
  constructor(
    readonly text: string,
    private base: Float64Array,
    private from = 0,
    private shift = 0,
  ) {}

  get starts(): Float64Array {
    if (this.shift !== 0) {
      // Arrays are shared between splits, so the moved one is a copy.
      const moved = this.base.slice();
      for (let i = this.from; i < moved.length; i++) moved[i] += this.shift;
      this.base = moved;
      this.shift = 0;
    }
    return this.base;
  }

  get count(): number {
    return this.base.length;
  }

  /// Start offset of the row at index `i` (row i + 1).
  at(i: number): number {
    return i >= this.from ? this.base[i] + this.shift : this.base[i];
  }

  rowOf(offset: number): number {
    const target = clamp(offset, 0, this.text.length);
    let low = 0;
    let high = this.count - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.at(mid) <= target) low = mid;
      else high = mid - 1;
    }
    return low + 1;
  }

  rowStart(row: number): number {
    if (row <= 1) return 0;
    if (row > this.count) return this.text.length;
    return this.at(row - 1);
  }

  rowEnd(row: number): number {
    if (row < 1) row = 1;
    if (row >= this.count) return this.text.length;
    return this.at(row) - 1;
  }

  /// The split of `text`, whose starts from index `from` on lie `shift` after these.
  moved(text: string, from: number, shift: number): Split {
    if (this.shift === 0 || shift === 0) return shift === 0 ? new Split(text, this.base, this.from, this.shift) : new Split(text, this.base, from, shift);
    if (from === this.from) return new Split(text, this.base, from, this.shift + shift);
    return new Split(text, this.starts, from, shift);
  }
}

function buildIndex(text: string): Split {
  let count = 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) count++;
  const starts = new Float64Array(count);
  let row = 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) starts[row++] = at + 1;
  return new Split(text, starts);
}

// The splits of the last two texts seen (an edit compares the text before and after it).
let cached: Split = new Split("", new Float64Array(1));
let previous: Split = cached;
/// The change `cached` was carried across. Finding a split by its text
/// compares the texts, which costs their length when they are the same (the
/// engine compares their characters even then, and first joins a text held
/// in pieces), so a second seeding with the same change is told by the change.
let carriedBy: object | null = null;

function split(text: string): Split {
  if (cached.text === text) return cached;
  carriedBy = null;
  if (previous.text === text) {
    [cached, previous] = [previous, cached];
    return cached;
  }
  previous = cached;
  cached = buildIndex(text);
  return cached;
}

/// The split of a text into rows, kept for the last two texts seen.
export function rowIndex(text: string): RowIndex {
  return split(text);
}

/// Keeps the split of `after` made from that of `before` and the change
/// between them, so an edit costs the rows it shifts rather than a scan of
/// the whole text. The change must be exact (`before` with beforeStart..
/// beforeEnd replaced by `insertedText` is `after`); a change object stands
/// for one edit, so seeding again with the same one finds the split kept.
/// Answers the split of `after`, or null when the change does not fit.
export function seedRowIndex(before: string, after: string, change: { beforeStart: number; beforeEnd: number; insertedText: string }): RowIndex | null {
  if (change === carriedBy && cached.text.length === after.length) return cached;
  const { beforeStart, beforeEnd, insertedText } = change;
  const shift = insertedText.length - (beforeEnd - beforeStart);
  if (cached.text === after) return cached;
  if (shift === 0 && before === after) return null;
  // A change that does not fit is left to a fresh split.
  if (beforeStart < 0 || beforeEnd < beforeStart || beforeEnd > before.length || after.length !== before.length + shift || !holdsAt(after, beforeStart, insertedText)) return null;
  const carried = carryRowIndex(split(before), after, change);
  adoptRowIndex(carried, change);
  return carried;
}

/// Makes `index` the split found first for its text (the one the editor
/// works on), carried across `change` when one is given.
export function adoptRowIndex(index: RowIndex, change: object | null = null): void {
  if (index !== cached) previous = cached;
  cached = index as Split;
  carriedBy = change;
}

/// The split of `after` carried from `from`, the split of the text before
/// it, and the exact change between them, without reading either text.
export function carryRowIndex(from: RowIndex, after: string, change: { beforeStart: number; beforeEnd: number; insertedText: string }): RowIndex {
  const { beforeStart, beforeEnd, insertedText } = change;
  const shift = insertedText.length - (beforeEnd - beforeStart);
  const old = from as Split;
  // Rows starting at or before the change stay.
  let low = 0;
  let high = old.count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (old.at(mid) <= beforeStart) low = mid + 1;
    else high = mid;
  }
  const added: number[] = [];
  for (let at = insertedText.indexOf("\n"); at !== -1; at = insertedText.indexOf("\n", at + 1)) added.push(beforeStart + at + 1);
  // Rows starting after the removed text move by the change in length.
  let index = low;
  while (index < old.count && old.at(index) <= beforeEnd) index++;
  if (added.length === 0 && index === low) {
    // No row begins or ends: the rows after the change move, and that is kept apart.
    return old.moved(after, low, shift);
  }
  const oldStarts = old.starts;
  const starts = new Float64Array(low + added.length + oldStarts.length - index);
  starts.set(oldStarts.subarray(0, low));
  starts.set(added, low);
  let to = low + added.length;
  for (; index < oldStarts.length; index++) starts[to++] = oldStarts[index] + shift;
  return new Split(after, starts);
}

export function rowCount(text: string): number {
  return split(text).count;
}

/// Counts the LFs of a text without building an index.
export function countLineBreaks(text: string, from = 0, to = text.length): number {
  let count = 0;
  let at = text.indexOf("\n", from);
  while (at !== -1 && at < to) {
    count++;
    at = text.indexOf("\n", at + 1);
  }
  return count;
}

function clamp(value: number, low: number, high: number): number {
  return value < low ? low : value > high ? high : value;
}

/// Row of an offset: one plus the number of LFs before it.
export function rowOfOffset(text: string, offset: number): number {
  return split(text).rowOf(offset);
}

/// Start offset of row n; the text length when there are fewer rows.
export function rowStartOffset(text: string, row: number): number {
  return split(text).rowStart(row);
}

/// End offset of row n (at its LF, or the text's end).
export function rowEndOffset(text: string, row: number): number {
  return split(text).rowEnd(row);
}

/// The line range of an offset: after the previous LF to the next LF.
export function lineRangeAt(text: string, offset: number): Range {
  const row = rowOfOffset(text, offset);
  return { start: rowStartOffset(text, row), end: rowEndOffset(text, row) };
}

/// The text of row n.
export function rowText(text: string, row: number): string {
  return text.slice(rowStartOffset(text, row), rowEndOffset(text, row));
}

/// Where two texts differ: the first row touched, the rows inserted in the
/// new text and the rows removed from the old one.
export interface RowChange {
  startRow: number;
  insertedRows: number;
  removedRows: number;
  prefix: number;
  suffix: number;
}

/// Locates the change between two texts by their common prefix and suffix.
export function compareRows(before: string, after: string): RowChange | null {
  if (before === after) return null;
  const limit = Math.min(before.length, after.length);
  let prefix = 0;
  while (prefix < limit && before.charCodeAt(prefix) === after.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  while (
    suffix < limit - prefix &&
    before.charCodeAt(before.length - 1 - suffix) === after.charCodeAt(after.length - 1 - suffix)
  )
    suffix++;
  const startRow = 1 + countLineBreaks(after, 0, prefix);
  const changeEndRow = startRow + countLineBreaks(after, prefix, after.length - suffix);
  const insertedRows = Math.max(1, changeEndRow - startRow + 1);
  const oldRows = 1 + countLineBreaks(before);
  const newRows = 1 + countLineBreaks(after);
  const removedRows = Math.max(1, insertedRows + oldRows - newRows);
  return { startRow, insertedRows, removedRows, prefix, suffix };
}
