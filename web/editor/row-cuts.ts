/// The text area's copy of a document with very long rows: each such row is
/// held as a slice of itself, the rest of it cut out. Rows stay rows, so the
/// vertical layout is the document's; only offsets inside a long row differ.
/// These are the maps between the document's offsets and the held text's.
import { rowIndex } from "./rows.ts";
import { LONG_ROW, type RowSlice } from "./row-slice.ts";

/// Text cut out of the document: `length` characters from document offset
/// `at`. A head cut runs from a row's start, a tail cut to its end.
export interface Cut {
  at: number;
  length: number;
  head: boolean;
}

/// Cuts every long row of a document to the slice `keep` gives it.
export function cutLongRows(text: string, keep: (rowText: string, rowStart: number) => RowSlice): { held: string; cuts: Cut[] } {
  const starts = rowIndex(text).starts;
  const cuts: Cut[] = [];
  const parts: string[] = [];
  let from = 0;
  for (let i = 0; i < starts.length; i++) {
    const start = starts[i];
    const end = i + 1 < starts.length ? starts[i + 1] - 1 : text.length;
    if (end - start <= LONG_ROW) continue;
    const slice = keep(text.slice(start, end), start);
    parts.push(text.slice(from, start));
    if (slice.start > 0) cuts.push({ at: start, length: slice.start, head: true });
    parts.push(text.slice(start + slice.start, start + slice.end));
    if (slice.end < end - start) cuts.push({ at: start + slice.end, length: end - start - slice.end, head: false });
    from = end;
  }
  parts.push(text.slice(from));
  return { held: parts.join(""), cuts };
}

/// A document offset in the held text; an offset inside a cut goes to the cut's place.
export function toHeld(cuts: readonly Cut[], offset: number): number {
  let removed = 0;
  for (const cut of cuts) {
    if (offset <= cut.at) break;
    if (offset < cut.at + cut.length) return cut.at - removed;
    removed += cut.length;
  }
  return offset - removed;
}

/// A held offset in the document. Where a cut lies, a head cut's place is
/// the first held character after it and a tail cut's the last before it.
/// The edges of a range the engine changed keep every cut at their place
/// outside the range: its start goes past them, its end stays before them.
export function toDocument(cuts: readonly Cut[], held: number, edge?: "start" | "end"): number {
  let removed = 0;
  for (const cut of cuts) {
    const place = cut.at - removed;
    if (held < place) break;
    if (held === place && (edge === "end" || (edge === undefined && !cut.head))) break;
    removed += cut.length;
  }
  return held + removed;
}

/// Whether a document offset has a place of its own in the held text.
export function heldExactly(cuts: readonly Cut[], offset: number): boolean {
  return toDocument(cuts, toHeld(cuts, offset)) === offset;
}

/// The cuts after an edit of the held text at document offsets [start, end)
/// that touches no cut: the cuts after it move by the change in length.
export function shiftCuts(cuts: readonly Cut[], start: number, end: number, inserted: number): Cut[] {
  const delta = inserted - (end - start);
  return cuts.map((cut) => (cut.at >= end ? { ...cut, at: cut.at + delta } : cut));
}

/// Whether document offsets [start, end) can be edited in the held text: both
/// have places of their own and no cut lies between them.
export function editHeld(cuts: readonly Cut[], start: number, end: number): boolean {
  if (!heldExactly(cuts, start) || !heldExactly(cuts, end)) return false;
  return cuts.every((cut) => cut.at + cut.length <= start || cut.at >= end);
}

// --- Rows outside a held window ---------------------------------------------------------------

/// The rows a text area holds of a long document: rows `first`..`last`
/// (document offsets [start, end)), the long ones among them cut. The rows
/// above and below are not in its text, so the engine lays out only the
/// window; the text area scrolls within it, and the rows outside count in
/// its scroll range a row pitch each (window-scroll.ts).
export interface HeldWindow {
  first: number;
  last: number;
  start: number;
  end: number;
}

/// What the text area holds of a document: the window of rows (all of them
/// when null) and the cuts of the long rows in it. `length` is the length of
/// the window's held text.
export interface HeldLayout {
  window: HeldWindow | null;
  cuts: readonly Cut[];
  length: number;
}

/// The held text of a document: the window's rows, their long ones cut (the whole document when there is no window).
export function heldText(text: string, window: HeldWindow | null, keep: (rowText: string, rowStart: number) => RowSlice): { held: string; layout: HeldLayout } {
  if (!window) {
    const { held, cuts } = cutLongRows(text, keep);
    return { held, layout: { window: null, cuts, length: held.length } };
  }
  const inside = cutLongRows(text.slice(window.start, window.end), (rowText, rowStart) => keep(rowText, rowStart + window.start));
  const cuts = inside.cuts.map((cut) => ({ ...cut, at: cut.at + window.start }));
  return { held: inside.held, layout: { window, cuts, length: inside.held.length } };
}

/// A document offset in the held text; an offset outside the window goes to its nearer edge.
export function heldOffset(layout: HeldLayout, offset: number): number {
  const window = layout.window;
  if (!window) return toHeld(layout.cuts, offset);
  if (offset <= window.start) return 0;
  if (offset >= window.end) return layout.length;
  return toHeld(layout.cuts, offset) - window.start;
}

/// A held offset in the document, with `toDocument`'s edges.
export function documentOffset(layout: HeldLayout, held: number, edge?: "start" | "end"): number {
  const window = layout.window;
  if (!window) return toDocument(layout.cuts, held, edge);
  return toDocument(layout.cuts, Math.max(0, Math.min(layout.length, held)) + window.start, edge);
}

/// Whether a document offset has a place of its own in the held text.
export function heldExactlyIn(layout: HeldLayout, offset: number): boolean {
  return documentOffset(layout, heldOffset(layout, offset)) === offset;
}

/// Whether document offsets [start, end) can be edited in the held text: in
/// the window, with places of their own and no cut between them.
export function editHeldIn(layout: HeldLayout, start: number, end: number): boolean {
  const window = layout.window;
  if (window && (start < window.start || end > window.end)) return false;
  return editHeld(layout.cuts, start, end);
}
