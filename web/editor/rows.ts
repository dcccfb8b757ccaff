/// The row model: texts hold LF line breaks only, rows count from 1, ranges
/// are {start, end} offsets with the end excluded.
import { holdsAt } from "./text-change.ts";
import { ShiftedList } from "./shifted-list.ts";
import { keptFor } from "./text-version.ts";

export interface Range {
  start: number;
  end: number;
}

/// The rows of one text with their start offsets.
export interface RowIndex {
  text: string;
  /// Every row's start as one array, made on first read for a carried split.
  readonly starts: Float64Array;
  readonly count: number;
  /// Row of an offset (clamped to the text): one plus the number of LFs before it.
  rowOf(offset: number): number;
  /// Start offset of row n; the text length when there are fewer rows.
  rowStart(row: number): number;
  /// End offset of row n (at its LF, or the text's end).
  rowEnd(row: number): number;
  /// The length of the longest row, carried across edits where it can be.
  readonly longestRow: number;
}

const moveStart = (start: number, delta: number) => start + delta;

/// A split whose row starts are held in a shifted list (see `ShiftedList`):
/// an edit moves the starts after it without rewriting them and copies only
/// the chunks it touches, so carrying the split of a file of a million rows
/// across an edit that adds or removes rows copies a few hundred starts, not
/// all of them. The whole array is made when something reads it directly.
class Split implements RowIndex {
  /// The version of `text` this split was made for, when it is known.
  version?: number;

  constructor(
    readonly text: string,
    readonly list: ShiftedList<number>,
    private flat: Float64Array | null = null,
    /// The longest row's length once known; null until read or carried.
    private longest: number | null = null,
  ) {}

  get longestRow(): number {
    return (this.longest ??= this.longestOf(1, this.count));
  }

  /// Takes the longest row's length over from `old`, the split before a
  /// change of beforeStart..beforeEnd into `inserted` characters: only the
  /// rows the change touches can differ. When a row that was the longest
  /// lost characters and none of the new rows reaches its length, the
  /// length is left to a scan on the next read.
  carryLongest(old: Split, beforeStart: number, beforeEnd: number, inserted: number): void {
    const known = old.longest;
    if (known === null) return;
    const touched = this.longestOf(this.rowOf(beforeStart), this.rowOf(beforeStart + inserted));
    if (touched >= known) this.longest = touched;
    else if (old.longestOf(old.rowOf(beforeStart), old.rowOf(beforeEnd)) < known) this.longest = known;
  }

  /// The longest length among rows first..last.
  longestOf(first: number, last: number): number {
    let longest = 0;
    for (let row = first; row <= last; row++) longest = Math.max(longest, this.rowEnd(row) - this.rowStart(row));
    return longest;
  }

  get starts(): Float64Array {
    return (this.flat ??= Float64Array.from(this.list.slice()));
  }

  get count(): number {
    return this.list.length;
  }

  /// Start offset of the row at index `i` (row i + 1).
  at(i: number): number {
    return this.list.at(i);
  }

  /// The index of the first row that starts after `offset`.
  after(offset: number): number {
    return this.list.search((start) => start > offset);
  }

  rowOf(offset: number): number {
    return Math.max(1, this.after(clamp(offset, 0, this.text.length)));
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
}

function buildIndex(text: string): Split {
  let count = 1;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) count++;
  const starts = new Float64Array(count);
  let row = 1;
  let longest = 0;
  for (let at = text.indexOf("\n"); at !== -1; at = text.indexOf("\n", at + 1)) {
    longest = Math.max(longest, at - starts[row - 1]);
    starts[row++] = at + 1;
  }
  longest = Math.max(longest, text.length - starts[count - 1]);
  return new Split(text, ShiftedList.of(starts, moveStart), starts, longest);
}

// The splits of the last two texts seen (an edit compares the text before and after it).
let cached: Split = buildIndex("");
let previous: Split = cached;
/// The change `cached` was carried across. Finding a split by its text
/// compares the texts, which costs their length when they are the same (the
/// engine compares their characters even then, and first joins a text held
/// in pieces), so a second seeding with the same change is told by the change.
let carriedBy: object | null = null;

/// The split of `text` (at `version`, when known: a split kept for another
/// version is passed over without comparing the texts).
function split(text: string, version?: number): Split {
  if (keptFor(cached, text, version)) return versioned(cached, version);
  carriedBy = null;
  if (keptFor(previous, text, version)) {
    [cached, previous] = [previous, cached];
    return versioned(cached, version);
  }
  previous = cached;
  cached = versioned(buildIndex(text), version);
  return cached;
}

function versioned(index: Split, version: number | undefined): Split {
  if (version !== undefined && index.version === undefined) index.version = version;
  return index;
}

/// The split of a text into rows, kept for the last two texts seen; pass
/// the text's version where it is known.
export function rowIndex(text: string, version?: number): RowIndex {
  return split(text, version);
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
  // The texts are not compared: two distinct texts of one length (an edit
  // that keeps the length) would be joined to compare them, and carrying
  // the split across a change that changes nothing gives the same rows.
  // A change that does not fit is left to a fresh split.
  if (beforeStart < 0 || beforeEnd < beforeStart || beforeEnd > before.length || after.length !== before.length + shift || !holdsAt(after, beforeStart, insertedText)) return null;
  const carried = carryRowIndex(split(before), after, change);
  adoptRowIndex(carried, change);
  return carried;
}

/// Makes `index` the split found first for its text (the one the editor
/// works on), carried across `change` when one is given, and known by the
/// text's `version` when given.
export function adoptRowIndex(index: RowIndex, change: object | null = null, version?: number): void {
  if (index !== cached) previous = cached;
  cached = index as Split;
  carriedBy = change;
  if (version !== undefined) cached.version = version;
}

/// The split of `after` carried from `from`, the split of the text before
/// it, and the exact change between them, without reading either text.
export function carryRowIndex(from: RowIndex, after: string, change: { beforeStart: number; beforeEnd: number; insertedText: string }): RowIndex {
  const { beforeStart, beforeEnd, insertedText } = change;
  const old = from as Split;
  // Rows starting at or before the change stay; those starting inside the removed text go.
  const low = old.after(beforeStart);
  const high = old.after(beforeEnd);
  const added: number[] = [];
  for (let at = insertedText.indexOf("\n"); at !== -1; at = insertedText.indexOf("\n", at + 1)) added.push(beforeStart + at + 1);
  // Rows starting after the removed text move by the change in length.
  const carried = new Split(after, old.list.spliced(low, high, added, insertedText.length - (beforeEnd - beforeStart)));
  carried.carryLongest(old, beforeStart, beforeEnd, insertedText.length);
  return carried;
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
