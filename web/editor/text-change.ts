/// One contiguous change between two texts, in its editing form
/// (`TextChange`) and its undo form (`TextDelta`).
import { withCuts } from "./piece-cuts.ts";
import { firstReached } from "./sorted-search.ts";

export interface TextChange {
  beforeStart: number;
  beforeEnd: number;
  nextStart: number;
  nextEnd: number;
  removedText: string;
  insertedText: string;
}

export interface TextDelta {
  start: number;
  removedText: string;
  insertedText: string;
  beforeLength: number;
  afterLength: number;
}

/// Where the documents the editor worked on last are joined from pieces, as
/// offsets between them, each for the document of that length (a session
/// save in progress still reads the one before the last keys). The engine keeps a text
/// joined from pieces (light mode's document: the rows before the window,
/// the window, the rows after it) in its pieces while only slices within one
/// piece are read, and copies it whole into one buffer as soon as anything
/// else reads its characters, a slice across two pieces included.
const pieceBounds: { length: number; at: readonly number[] }[] = [];
const NOTED_DOCUMENTS = 8;

/// Notes where the document of `length` characters is joined from pieces.
/// Two versions of a document can be of one length (a key typed and
/// deleted) while both are kept (the record's text and the session's last
/// stored one), each joined at places of its own: the bounds noted for a
/// length are those of every such version, since a cut where a text is not
/// joined changes nothing of a slice.
export function notePieceBounds(length: number, at: readonly number[]): void {
  const known = pieceBounds.findIndex((noted) => noted.length === length);
  const before = known >= 0 ? pieceBounds[known].at : [];
  if (known >= 0) pieceBounds.splice(known, 1);
  pieceBounds.unshift({ length, at: withCuts(before, at, length) });
  if (pieceBounds.length > NOTED_DOCUMENTS) pieceBounds.pop();
}

/// The piece bounds noted for a document of `length` characters, in order (none when none are noted).
export function notedPieceBounds(length: number): readonly number[] {
  return pieceCuts(length) ?? [];
}

/// The same for the document typed in last in the caret-line editor (the
/// rows before the row, the row, the rows after it): one entry, replaced on
/// each key, so typing never pushes out the bounds noted for other documents.
let typedBounds: { length: number; at: readonly number[] } | null = null;

export function noteTypedPieces(length: number, at: readonly number[]): void {
  typedBounds = { length, at };
}

/// The noted piece bounds of a document of `length` characters, in order; null when none are noted.
function pieceCuts(length: number): readonly number[] | null {
  const noted = pieceBounds.find((entry) => entry.length === length);
  const typed = typedBounds && typedBounds.length === length ? typedBounds.at : null;
  if (!noted && !typed) return null;
  return noted && typed ? mergedBounds(noted.at, typed) : (noted?.at ?? typed!);
}

// Both sets of bounds for one document, merged once for the pair rather than on every slice.
let merged: { noted: readonly number[]; typed: readonly number[]; at: readonly number[] } | null = null;

function mergedBounds(noted: readonly number[], typed: readonly number[]): readonly number[] {
  if (merged?.noted !== noted || merged.typed !== typed) merged = { noted, typed, at: [...noted, ...typed].sort((a, b) => a - b) };
  return merged.at;
}

/// `text.slice(from, to)`, cut at the noted piece bounds when `text` is as
/// long as a document they are noted for, so a slice across two pieces
/// copies only its own characters. The cuts change nothing of the result, so
/// a text of that length that is not the document is sliced right too.
export function sliceText(text: string, from: number, to: number): string {
  const start = Math.max(0, Math.min(text.length, from));
  const end = Math.max(start, Math.min(text.length, to));
  const cuts = pieceCuts(text.length);
  if (!cuts) return text.slice(start, end);
  let out = "";
  let at = start;
  for (let i = firstCutAfter(cuts, start); i < cuts.length && cuts[i] < end; i++) {
    if (cuts[i] <= at) continue;
    out += text.slice(at, cuts[i]);
    at = cuts[i];
  }
  return out + text.slice(at, end);
}

/// Whether two texts of one length agree on from..to, compared run by run
/// inside the noted pieces: comparing two distinct strings whole (or a slice
/// across two pieces) makes the engine join a text held in pieces first.
export function sameInRange(a: string, b: string, from: number, to: number): boolean {
  if (a.length !== b.length) return false;
  const start = Math.max(0, Math.min(a.length, from));
  const end = Math.max(start, Math.min(a.length, to));
  const cuts = pieceCuts(a.length) ?? [];
  let at = start;
  for (let i = firstCutAfter(cuts, start); i < cuts.length && cuts[i] < end; i++) {
    if (cuts[i] <= at) continue;
    if (a.slice(at, cuts[i]) !== b.slice(at, cuts[i])) return false;
    at = cuts[i];
  }
  return a.slice(at, end) === b.slice(at, end);
}

/// The index of the first of the ordered `cuts` after `offset`: a slice or
/// compare starts there, so its cost follows the cuts it crosses, not all the
/// cuts a long run of edits has left.
function firstCutAfter(cuts: readonly number[], offset: number): number {
  return firstReached(0, cuts.length, (i) => cuts[i] > offset);
}

/// Whether two texts are the same. Two distinct texts of one length are
/// compared run by run inside the noted pieces when they are as long as a
/// document held in pieces: `===` would make the engine copy both whole first.
export function sameText(a: string, b: string): boolean {
  if (a.length !== b.length) return false;
  return pieceCuts(a.length) ? sameInRange(a, b, 0, a.length) : a === b;
}

/// `after.slice(from, to)` of the text `change` leads to from `before`, read
/// from `before` (through `sliceText`) and the inserted text, so the text
/// after the change need not be joined.
export function sliceAfterChange(before: string, change: { beforeStart: number; beforeEnd: number; insertedText: string }, from: number, to: number): string {
  const insertedEnd = change.beforeStart + change.insertedText.length;
  const shift = insertedEnd - change.beforeEnd;
  let out = "";
  if (from < change.beforeStart) out += sliceText(before, from, Math.min(to, change.beforeStart));
  if (to > change.beforeStart && from < insertedEnd) out += change.insertedText.slice(Math.max(0, from - change.beforeStart), Math.min(to, insertedEnd) - change.beforeStart);
  if (to > insertedEnd) out += sliceText(before, Math.max(from, insertedEnd) - shift, to - shift);
  return out;
}

/// Where the row holding `offset` starts (after the LF before it), found by
/// reading backwards through slices (see `sliceText`), so finding it costs
/// the row, not the text.
export function rowStartBefore(text: string, offset: number): number {
  return rowStartIn((from, to) => sliceText(text, from, to), Math.min(offset, text.length));
}

/// The same for a text read through `read(from, to)`.
export function rowStartIn(read: (from: number, to: number) => string, offset: number): number {
  let to = offset;
  for (let size = 256; to > 0; size *= 2) {
    const from = Math.max(0, to - size);
    const at = read(from, to).lastIndexOf("\n");
    if (at >= 0) return from + at + 1;
    to = from;
  }
  return 0;
}

/// Where the row holding `offset` ends (at its LF, or the text's end), for a
/// text of `length` characters read through `read(from, to)`.
export function rowEndIn(read: (from: number, to: number) => string, length: number, offset: number): number {
  for (let from = offset, size = 256; from < length; from += size, size *= 2) {
    const at = read(from, Math.min(length, from + size)).indexOf("\n");
    if (at >= 0) return from + at;
  }
  return length;
}

/// `part`, copied into a string of its own when it is short beside the
/// `whole` text it was cut from. The engine's slice shares the buffer of the
/// text it was cut from, so a short slice kept for long (an undo step's
/// removed text) would keep a whole version of a large document alive. A
/// part of half the text or more is kept as it is: sharing costs less than
/// its copy. Joining two pieces of the part (in an array: a `+` of them
/// would be a text in pieces of the same buffer) writes its code units into
/// a buffer of its own, a lone surrogate as it is.
export function ownCopy(part: string, whole: string): string {
  if (part.length < 2 || part.length * 2 >= whole.length) return part;
  return [part.slice(0, 1), part.slice(1)].join("");
}

/// Whether `text` holds `part` at `offset`, read through a slice of that
/// range (see `sliceText`).
export function holdsAt(text: string, offset: number, part: string): boolean {
  return offset >= 0 && offset + part.length <= text.length && sliceText(text, offset, offset + part.length) === part;
}

/// The delta between two texts from their common prefix and suffix.
export function computeDelta(before: string, after: string): TextDelta {
  const limit = Math.min(before.length, after.length);
  let start = 0;
  while (start < limit && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let suffix = 0;
  while (
    suffix < limit - start &&
    before.charCodeAt(before.length - 1 - suffix) === after.charCodeAt(after.length - 1 - suffix)
  )
    suffix++;
  return {
    start,
    removedText: before.slice(start, before.length - suffix),
    insertedText: after.slice(start, after.length - suffix),
    beforeLength: before.length,
    afterLength: after.length,
  };
}

/// Whether a delta describes exactly the step from `before` to `after`.
export function deltaFits(delta: TextDelta | null | undefined, before: string, after: string): boolean {
  if (!delta) return false;
  return (
    delta.beforeLength === before.length &&
    delta.afterLength === after.length &&
    delta.start >= 0 &&
    holdsAt(before, delta.start, delta.removedText) &&
    holdsAt(after, delta.start, delta.insertedText) &&
    delta.start + delta.removedText.length <= before.length &&
    delta.afterLength - delta.beforeLength === delta.insertedText.length - delta.removedText.length
  );
}

export function deltaFromChange(change: TextChange, before: string, after: string): TextDelta {
  return {
    start: change.beforeStart,
    removedText: change.removedText,
    insertedText: change.insertedText,
    beforeLength: before.length,
    afterLength: after.length,
  };
}

export function changeFromDelta(delta: TextDelta): TextChange {
  return {
    beforeStart: delta.start,
    beforeEnd: delta.start + delta.removedText.length,
    nextStart: delta.start,
    nextEnd: delta.start + delta.insertedText.length,
    removedText: delta.removedText,
    insertedText: delta.insertedText,
  };
}

/// The change of an input event, derived from the selection before it; null
/// when the lengths do not fit the selection.
export function changeFromSelection(
  before: string,
  after: string,
  selectionStart: number,
  selectionEnd: number,
  inputType: string,
): TextChange | null {
  const clampOffset = (value: number) => Math.max(0, Math.min(before.length, value));
  let a = clampOffset(Math.min(selectionStart, selectionEnd));
  let b = clampOffset(Math.max(selectionStart, selectionEnd));
  if (a === b && inputType.startsWith("delete")) {
    const lost = before.length - after.length;
    if (lost < 0) return null;
    if (inputType.includes("Backward")) a = Math.max(0, a - lost);
    else b = Math.min(before.length, b + lost);
  }
  const removed = b - a;
  const inserted = after.length - (before.length - removed);
  if (inserted < 0 || a + inserted > after.length) return null;
  const change: TextChange = {
    beforeStart: a,
    beforeEnd: b,
    nextStart: a,
    nextEnd: a + inserted,
    removedText: before.slice(a, b),
    insertedText: after.slice(a, a + inserted),
  };
  // The texts outside the change must agree, else the selection was not the edit's.
  if (!sharesPrefix(before, after, a)) return null;
  if (before.length - b !== after.length - (a + inserted)) return null;
  if (!sharesSuffix(before, after, before.length - b)) return null;
  return change;
}

function sharesPrefix(before: string, after: string, length: number): boolean {
  for (let i = 0; i < length; i++) if (before.charCodeAt(i) !== after.charCodeAt(i)) return false;
  return true;
}

function sharesSuffix(before: string, after: string, length: number): boolean {
  for (let i = 1; i <= length; i++) {
    if (before.charCodeAt(before.length - i) !== after.charCodeAt(after.length - i)) return false;
  }
  return true;
}

/// The change between two texts when no selection tells it.
export function changeBetween(before: string, after: string): TextChange | null {
  if (before === after) return null;
  return changeFromDelta(computeDelta(before, after));
}

/// A change moved by `offset` (a change found in a part of the text starting there).
export function shiftChange(change: TextChange | null, offset: number): TextChange | null {
  if (!change || offset === 0) return change;
  return {
    ...change,
    beforeStart: change.beforeStart + offset,
    beforeEnd: change.beforeEnd + offset,
    nextStart: change.nextStart + offset,
    nextEnd: change.nextEnd + offset,
  };
}

/// Applies a change to a text.
export function applyChange(text: string, change: TextChange): string {
  return text.slice(0, change.beforeStart) + change.insertedText + text.slice(change.beforeEnd);
}
