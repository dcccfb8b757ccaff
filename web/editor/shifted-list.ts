/// Items held in one chunk of a list.
const CHUNK = 256;

/// An ordered list of items placed at offsets of a text, kept across edits.
/// The items from index `from` on lie `shift` after the offsets they hold:
/// an edit moves every item after it by the same amount, so the list after
/// it shares the items of the one before and keeps the move apart. Typing in
/// one place then moves no item; only the items between two places edited
/// one after the other are rewritten (as the row split does for row starts).
/// The items are held in chunks, which a list after an edit shares but for
/// the ones the edit touches: an edit copies its own items, a chunk or two
/// around them and the list of chunks, not every item.
export class ShiftedList<T> {
  private constructor(
    private readonly chunks: readonly (readonly T[])[],
    /// The index of each chunk's first item.
    private readonly starts: readonly number[],
    readonly length: number,
    private readonly from: number,
    private readonly shift: number,
    private readonly move: (item: T, delta: number) => T,
  ) {}

  /// A list of items that stand where they are.
  static of<T>(items: ArrayLike<T>, move: (item: T, delta: number) => T): ShiftedList<T> {
    const chunks = chunked(items);
    return new ShiftedList(chunks, startsOf(chunks), items.length, items.length, 0, move);
  }

  /// The chunk holding index `i` (the last one for the length). This
  /// list's searches stay inline rather than through the shared search: every
  /// row lookup runs them, and in a large document a call through a callback
  /// per step made Enter and cuts in light mode more than twice as slow.
  private chunkOf(i: number): number {
    let low = 0;
    let high = this.chunks.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (this.starts[mid] <= i) low = mid;
      else high = mid - 1;
    }
    return low;
  }

  /// The item at index `i` as it is held.
  private held(i: number): T {
    const c = this.chunkOf(i);
    return this.chunks[c][i - this.starts[c]];
  }

  /// The item at index `i` as it stands in the text.
  at(i: number): T {
    const item = this.held(i);
    return i >= this.from && this.shift !== 0 ? this.move(item, this.shift) : item;
  }

  /// The first index whose item `after` answers true for (false for the items
  /// before it, true from it on), or the length.
  search(after: (item: T) => boolean): number {
    const { chunks, starts } = this;
    if (chunks.length === 0) return 0;
    // First the last chunk whose first item answers false, then the item inside it.
    let low = 0;
    let high = chunks.length - 1;
    while (low < high) {
      const mid = (low + high + 1) >> 1;
      if (after(this.at(starts[mid]))) high = mid - 1;
      else low = mid;
    }
    let first = starts[low];
    let last = first + chunks[low].length;
    while (first < last) {
      const mid = (first + last) >> 1;
      if (after(this.at(mid))) last = mid;
      else first = mid + 1;
    }
    return first;
  }

  /// The items of indexes a..b as they stand.
  slice(a = 0, b = this.length): T[] {
    const out: T[] = [];
    const from = Math.max(0, a);
    const to = Math.min(b, this.length);
    if (from >= to) return out;
    for (let c = this.chunkOf(from), i = from; i < to; c++) {
      const chunk = this.chunks[c];
      for (let k = i - this.starts[c]; k < chunk.length && i < to; k++, i++) {
        out.push(i >= this.from && this.shift !== 0 ? this.move(chunk[k], this.shift) : chunk[k]);
      }
    }
    return out;
  }

  /// The list after an edit: the items before index `a` as they stand,
  /// `middle` (where it stands) in place of the items a..b, and the items
  /// from `b` on moved by `delta`.
  spliced(a: number, b: number, middle: readonly T[], delta: number): ShiftedList<T> {
    const { from, shift, move, length } = this;
    // Items before `a` that were held apart by the shift now stand where they
    // are; items from `b` on that stood where they are are held apart by it
    // (the tail keeps the shift it had, with the edit's added).
    const lo = shift !== 0 && from < a ? from : a;
    const hi = shift !== 0 && from > b ? Math.min(from, length) : b;
    const window: T[] = [];
    let first = 0;
    let last = -1;
    if (this.chunks.length > 0) {
      first = this.chunkOf(lo);
      last = this.chunkOf(Math.max(lo, hi - 1));
    }
    const windowStart = last >= 0 ? this.starts[first] : 0;
    const windowEnd = last >= 0 ? this.starts[last] + this.chunks[last].length : 0;
    for (let i = windowStart; i < lo; i++) window.push(this.held(i));
    for (let i = lo; i < a; i++) window.push(move(this.held(i), shift));
    for (const item of middle) window.push(item);
    for (let i = b; i < hi; i++) window.push(move(this.held(i), -shift));
    for (let i = Math.max(hi, b); i < windowEnd; i++) window.push(this.held(i));
    const chunks = last >= 0 ? this.chunks.slice(0, first).concat(chunked(window), this.chunks.slice(last + 1)) : chunked(window);
    const size = length - (b - a) + middle.length;
    if (b >= length) return new ShiftedList(chunks, startsOf(chunks), size, size, 0, move);
    return new ShiftedList(chunks, startsOf(chunks), size, a + middle.length, shift + delta, move);
  }
}

/// Items cut into chunks of even sizes, none larger than `CHUNK`.
function chunked<T>(items: ArrayLike<T>): T[][] {
  const chunks: T[][] = [];
  const count = Math.ceil(items.length / CHUNK);
  for (let c = 0; c < count; c++) chunks.push(Array.prototype.slice.call(items, Math.floor((c * items.length) / count), Math.floor(((c + 1) * items.length) / count)) as T[]);
  return chunks;
}

function startsOf<T>(chunks: readonly (readonly T[])[]): number[] {
  const starts: number[] = new Array(chunks.length);
  let at = 0;
  for (let c = 0; c < chunks.length; c++) {
    starts[c] = at;
    at += chunks[c].length;
  }
  return starts;
}

export interface Offsets {
  start: number;
  end: number;
}

/// Moves a range (or anything with a start and an end, as a decoration) by `delta`.
export function movedRange<T extends Offsets>(range: T, delta: number): T {
  return { ...range, start: range.start + delta, end: range.end + delta };
}

/// The index of the first of ordered, non-overlapping ranges that ends after `offset`.
export function firstEndingAfter<T extends Offsets>(ranges: ShiftedList<T>, offset: number): number {
  return ranges.search((range) => range.end > offset);
}

/// The index of the first of ordered ranges that starts at `offset` or later.
export function firstStartingAt<T extends Offsets>(ranges: ShiftedList<T>, offset: number): number {
  return ranges.search((range) => range.start >= offset);
}

/// The ranges that touch from..to (end excluded): those ending after `from` and starting before `to`.
export function rangesIn<T extends Offsets>(ranges: ShiftedList<T>, from: number, to: number): T[] {
  const out: T[] = [];
  for (let i = firstEndingAfter(ranges, from); i < ranges.length; i++) {
    const range = ranges.at(i);
    if (range.start >= to) break;
    out.push(range);
  }
  return out;
}
