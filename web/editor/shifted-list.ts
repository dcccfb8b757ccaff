/// Items held in one chunk of a list.
const CHUNK = 256;

/// An ordered list of items placed at offsets of a text, kept across edits.
/// The items are held in chunks, and each chunk's items lie `shift` after
/// the offsets they hold: an edit moves every item after it by the same
/// amount, so the list after it shares the chunks of the one before and
/// adds the move to the shifts of the chunks after the edit. An edit copies
/// its own items, the chunk or two around them and the chunks' lists, never
/// the items between it and the edit before (edits at the start and then at
/// the end of a file of a million rows rewrite a few hundred row starts).
export class ShiftedList<T> {
  private constructor(
    private readonly chunks: readonly (readonly T[])[],
    /// The index of each chunk's first item.
    private readonly starts: readonly number[],
    /// How far each chunk's items lie from the offsets they hold.
    private readonly shifts: readonly number[],
    readonly length: number,
    private readonly move: (item: T, delta: number) => T,
  ) {}

  /// A list of items that stand where they are.
  static of<T>(items: ArrayLike<T>, move: (item: T, delta: number) => T): ShiftedList<T> {
    const chunks = chunked(items);
    return new ShiftedList(chunks, startsOf(chunks), new Array<number>(chunks.length).fill(0), items.length, move);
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

  /// The item at index `k` of chunk `c` as it stands in the text.
  private standing(c: number, k: number): T {
    const shift = this.shifts[c];
    const item = this.chunks[c][k];
    return shift !== 0 ? this.move(item, shift) : item;
  }

  /// The item at index `i` as it stands in the text.
  at(i: number): T {
    const c = this.chunkOf(i);
    return this.standing(c, i - this.starts[c]);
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
      if (after(this.standing(mid, 0))) high = mid - 1;
      else low = mid;
    }
    let first = 0;
    let last = chunks[low].length;
    while (first < last) {
      const mid = (first + last) >> 1;
      if (after(this.standing(low, mid))) last = mid;
      else first = mid + 1;
    }
    return starts[low] + first;
  }

  /// The items of indexes a..b as they stand.
  slice(a = 0, b = this.length): T[] {
    const out: T[] = [];
    const from = Math.max(0, a);
    const to = Math.min(b, this.length);
    if (from >= to) return out;
    for (let c = this.chunkOf(from), i = from; i < to; c++) {
      const chunk = this.chunks[c];
      for (let k = i - this.starts[c]; k < chunk.length && i < to; k++, i++) out.push(this.standing(c, k));
    }
    return out;
  }

  /// The list after an edit: the items before index `a` as they stand,
  /// `middle` (where it stands) in place of the items a..b, and the items
  /// from `b` on moved by `delta`.
  spliced(a: number, b: number, middle: readonly T[], delta: number): ShiftedList<T> {
    const { chunks, starts, shifts, move, length } = this;
    const size = length - (b - a) + middle.length;
    if (chunks.length === 0) {
      const made = chunked(middle);
      return new ShiftedList(made, startsOf(made), new Array<number>(made.length).fill(0), size, move);
    }
    // The chunks holding a..b are made again, their items as they stand;
    // the chunks after them keep their items and take the edit's move.
    const first = this.chunkOf(a);
    const last = this.chunkOf(Math.max(a, b - 1));
    const windowStart = starts[first];
    const windowEnd = starts[last] + chunks[last].length;
    const window: T[] = [];
    for (let i = windowStart; i < a; i++) window.push(this.standing(first, i - windowStart));
    for (const item of middle) window.push(item);
    for (let i = b; i < windowEnd; i++) {
      const c = this.chunkOf(i);
      window.push(move(chunks[c][i - starts[c]], shifts[c] + delta));
    }
    const made = chunked(window);
    const later = shifts.slice(last + 1);
    if (delta !== 0) for (let c = 0; c < later.length; c++) later[c] += delta;
    const next = chunks.slice(0, first).concat(made, chunks.slice(last + 1));
    const nextShifts = shifts.slice(0, first).concat(new Array<number>(made.length).fill(0), later);
    return new ShiftedList(next, startsOf(next), nextShifts, size, move);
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
