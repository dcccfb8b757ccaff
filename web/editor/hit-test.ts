/// Pure hit-testing maths: from a point's row and column to an offset, and
/// the nearest character boundary among measured x positions.
import { snapToCharacter } from "./caret-moves.ts";
import { firstReached } from "./sorted-search.ts";

/// Walks a row's characters (tabs to the next multiple of `tabSize` cells)
/// and stops before the first character whose middle lies right of `column`.
export function offsetInRowAtColumn(rowText: string, column: number, tabSize = 4): number {
  let cells = 0;
  let index = 0;
  while (index < rowText.length) {
    const code = rowText.charCodeAt(index);
    const width = code === 9 ? tabSize - (cells % tabSize) : 1;
    if (cells + width / 2 > column) break;
    cells += width;
    // A surrogate pair is one character of one cell.
    index += code >= 0xd800 && code <= 0xdbff && index + 1 < rowText.length ? 2 : 1;
  }
  return index;
}

/// The nearest boundary to `x`, given the x position of each boundary
/// 0..count (ascending) through `boundaryX`; binary search, nearer of two.
export function nearestBoundary(count: number, x: number, boundaryX: (index: number) => number): number {
  if (count <= 0) return 0;
  const low = firstReached(0, count, (i) => boundaryX(i) >= x);
  if (low === 0) return 0;
  const before = boundaryX(low - 1);
  const after = boundaryX(low);
  return x - before <= after - x ? low - 1 : low;
}

/// The row under a y position in the scroll mode.
export function rowAtY(y: number, textTop: number, scrollTop: number, paddingTop: number, lineHeight: number, rows: number): number {
  const row = Math.floor((y - textTop + scrollTop - paddingTop) / Math.max(1, lineHeight)) + 1;
  return Math.max(1, Math.min(rows, row));
}

/// Keeps a hit-test answer off the middle of a surrogate pair.
export function safeOffset(text: string, offset: number): number {
  return snapToCharacter(text, offset);
}
