/// An ordered list of items placed at offsets of a text, kept across edits.
/// The items from index `from` on lie `shift` after the offsets they hold:
/// an edit moves every item after it by the same amount, so the list after
/// it shares the items of the one before and keeps the move apart. Typing in
/// one place then moves no item; only the items between two places edited
/// one after the other are rewritten (as the row split does for row starts).
export class ShiftedList<T> {
  private constructor(
    private readonly items: readonly T[],
    private readonly from: number,
    private readonly shift: number,
    private readonly move: (item: T, delta: number) => T,
  ) {}

  /// A list of items that stand where they are.
  static of<T>(items: readonly T[], move: (item: T, delta: number) => T): ShiftedList<T> {
    return new ShiftedList(items, items.length, 0, move);
  }

  get length(): number {
    return this.items.length;
  }

  /// The item at index `i` as it stands in the text.
  at(i: number): T {
    const item = this.items[i];
    return i >= this.from && this.shift !== 0 ? this.move(item, this.shift) : item;
  }

  /// The first index whose item `after` answers true for (false for the items
  /// before it, true from it on), or the length.
  search(after: (item: T) => boolean): number {
    let low = 0;
    let high = this.items.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (after(this.at(mid))) high = mid;
      else low = mid + 1;
    }
    return low;
  }

  /// The items of indexes a..b as they stand.
  slice(a = 0, b = this.items.length): T[] {
    const out: T[] = [];
    for (let i = Math.max(0, a); i < Math.min(b, this.items.length); i++) out.push(this.at(i));
    return out;
  }

  /// The list after an edit: the items before index `a` as they stand,
  /// `middle` (where it stands) in place of the items a..b, and the items
  /// from `b` on moved by `delta`.
  spliced(a: number, b: number, middle: readonly T[], delta: number): ShiftedList<T> {
    const { items, from, shift, move } = this;
    const head = items.slice(0, a);
    // Items before `a` that were held apart by the shift now stand where they are.
    if (shift !== 0) for (let i = from; i < a; i++) head[i] = move(items[i], shift);
    const tail = items.slice(b);
    if (b >= items.length) return new ShiftedList(head.concat(middle), head.length + middle.length, 0, move);
    // The tail keeps the shift it had, with the edit's added; its items that
    // stood where they are are rewritten to be held apart by the old shift.
    if (shift !== 0) for (let i = b; i < from && i < items.length; i++) tail[i - b] = move(items[i], -shift);
    return new ShiftedList(head.concat(middle, tail), a + middle.length, shift + delta, move);
  }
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
