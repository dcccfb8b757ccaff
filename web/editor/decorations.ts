/// Decorations: ranges with a class and an optional style, or an inserted
/// fragment of the page's own markup, laid over the rows.
import type { Range } from "./rows.ts";
import { firstReached } from "./sorted-search.ts";

export interface Decoration extends Range {
  className: string;
  /// Custom properties or plain CSS properties with their values; written
  /// as a style attribute after checking each value (see `styleText`).
  style?: Record<string, string>;
  /// Markup of the page's own making, inserted at `start` (end ignored).
  insertHtml?: string;
}

/// The decorations of each row: a range goes to every row it touches (its
/// last row is the row of its last character), an insertion to its point's row.
export function distributeToRows(decorations: Decoration[], rowStarts: ArrayLike<number>, textLength: number): Map<number, Decoration[]> {
  const byRow = new Map<number, Decoration[]>();
  const rowOf = (offset: number) => {
    const target = Math.max(0, Math.min(textLength, offset));
    return Math.max(1, firstReached(1, rowStarts.length, (i) => rowStarts[i] > target));
  };
  for (const decoration of decorations) {
    const first = rowOf(decoration.start);
    const last = decoration.insertHtml !== undefined ? first : rowOf(Math.max(decoration.start, decoration.end - 1));
    for (let row = first; row <= last; row++) {
      let list = byRow.get(row);
      if (!list) byRow.set(row, (list = []));
      list.push(decoration);
    }
  }
  return byRow;
}

/// The decorations touching start..end (inclusive ends for insertions).
export function decorationsInRange(decorations: Decoration[], start: number, end: number): Decoration[] {
  return decorations.filter((d) =>
    d.insertHtml !== undefined ? d.start >= start && d.start <= end : d.end > start && d.start < end,
  );
}

const SAFE_PROPERTY = /^(--[a-zA-Z0-9-]+|[a-z-]+)$/;
const SAFE_VALUE = /^[#a-zA-Z0-9(),.%\s+-]*$/;

/// A style attribute's text from property-value pairs; pairs whose name or
/// value could carry anything but a plain value are dropped, so document
/// text (such as a colour literal) can never add markup or other rules.
export function styleText(style: Record<string, string> | undefined): string {
  if (!style) return "";
  const parts: string[] = [];
  for (const [name, value] of Object.entries(style)) {
    if (SAFE_PROPERTY.test(name) && SAFE_VALUE.test(value)) parts.push(`${name}: ${value}`);
  }
  return parts.join("; ");
}
