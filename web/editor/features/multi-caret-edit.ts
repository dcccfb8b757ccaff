/// Several carets: the ranges, the edit made at each of them, their moves,
/// the next matching selection and the occurrence highlight. Offsets are the
/// page's string offsets into an LF text; nothing here touches the page.
import { nextCharacter, previousCharacter, snapToCharacter } from "../caret-moves.ts";

export interface CaretRange {
  start: number;
  end: number;
}

/// The input kinds applied at every caret; any other ends the mode.
export const MULTI_CARET_INPUT_TYPES = new Set([
  "insertText",
  "insertLineBreak",
  "insertFromPaste",
  "deleteContentBackward",
  "deleteContentForward",
  "deleteByCut",
  "insertCompositionText",
]);

/// Ranges clamped to the text and sorted by start, then end.
export function normaliseRanges(ranges: readonly CaretRange[], length: number): CaretRange[] {
  const clamp = (n: number) => Math.max(0, Math.min(length, n));
  return ranges
    .map((r) => {
      const a = clamp(Math.min(r.start, r.end));
      const b = clamp(Math.max(r.start, r.end));
      return { start: a, end: b };
    })
    .sort((x, y) => x.start - y.start || x.end - y.end);
}

export interface MultiCaretResult {
  text: string;
  /// The new collapsed carets, in document order.
  carets: number[];
}

/// One edit at every range: `replacement` is one text for all ranges or one
/// per range (in document order). Empty ranges widen by one code point for
/// the two deletions; a range starting inside the previous one is skipped.
export function applyAtCarets(text: string, ranges: readonly CaretRange[], replacement: string | readonly string[], inputType: string): MultiCaretResult {
  const sorted = normaliseRanges(ranges, text.length);
  const pieces: string[] = [];
  const carets: number[] = [];
  let used = 0;
  let shift = 0;
  let previousEnd = -1;
  sorted.forEach((range, index) => {
    let { start, end } = range;
    if (start === end) {
      if (inputType === "deleteContentBackward" && start > 0) start = previousCharacter(text, start);
      else if (inputType === "deleteContentForward" && end < text.length) end = nextCharacter(text, end);
    }
    if (start < previousEnd) return;
    const inserted = typeof replacement === "string" ? replacement : (replacement[index] ?? "");
    pieces.push(text.slice(used, start), inserted);
    used = end;
    previousEnd = end;
    shift += inserted.length - (end - start);
    carets.push(end + shift);
  });
  pieces.push(text.slice(used));
  return { text: pieces.join(""), carets };
}

/// One clipboard text per caret when its lines match the carets (a final
/// line break does not count), else the whole text at every caret.
export function distributePastedText(clipboard: string, caretCount: number): string[] {
  // The page keeps LF line ends, so the whole text goes in with LF too.
  const text = clipboard.replace(/\r\n?/g, "\n");
  const lines = text.split("\n");
  if (lines.length === caretCount + 1 && lines[lines.length - 1] === "") lines.pop();
  if (lines.length === caretCount) return lines;
  return new Array(caretCount).fill(text);
}

export type CaretPositions = { kind: "carets"; ranges: CaretRange[] } | { kind: "single"; offset: number | null };

/// Carets at the offsets, clamped, without repeats and sorted; fewer than two
/// end the mode with one caret (at the one left, or none given).
export function setCaretPositions(offsets: readonly number[], length: number): CaretPositions {
  const unique = [...new Set(offsets.map((n) => Math.max(0, Math.min(length, n))))].sort((a, b) => a - b);
  if (unique.length < 2) return { kind: "single", offset: unique.length === 1 ? unique[0] : null };
  return { kind: "carets", ranges: unique.map((n) => ({ start: n, end: n })) };
}

/// Left or Right at every caret: selections collapse to their edge, else each
/// caret steps one code point.
export function moveHorizontally(text: string, ranges: readonly CaretRange[], left: boolean): number[] {
  const sorted = normaliseRanges(ranges, text.length);
  if (sorted.some((r) => r.start !== r.end)) return sorted.map((r) => (left ? r.start : r.end));
  return sorted.map((r) => (left ? previousCharacter(text, r.start) : nextCharacter(text, r.end)));
}

function lineStartOf(text: string, offset: number): number {
  return text.lastIndexOf("\n", offset - 1) + 1;
}

function lineEndOf(text: string, offset: number): number {
  const end = text.indexOf("\n", offset);
  return end < 0 ? text.length : end;
}

/// Up or Down at every caret, keeping the column (capped at the target line's
/// length); a caret on the first line (Up) or the last (Down) stays.
export function moveVertically(text: string, ranges: readonly CaretRange[], up: boolean): number[] {
  return normaliseRanges(ranges, text.length).map((r) => {
    const from = up ? r.start : r.end;
    const start = lineStartOf(text, from);
    const column = from - start;
    if (up) {
      if (start === 0) return from;
      const targetStart = lineStartOf(text, start - 1);
      return snapToCharacter(text, targetStart + Math.min(column, start - 1 - targetStart));
    }
    const end = lineEndOf(text, from);
    if (end >= text.length) return from;
    const targetStart = end + 1;
    const targetEnd = lineEndOf(text, targetStart);
    return snapToCharacter(text, targetStart + Math.min(column, targetEnd - targetStart));
  });
}

const WORD_STOPS = new Set([..."\"'`()[]{},;:<>"]);

function isWordCharacter(c: string): boolean {
  return !WORD_STOPS.has(c) && !/\s/.test(c);
}

/// The run around the caret of characters that are not white space, quotes or
/// brackets and separators; null when there is none.
export function wordAround(text: string, offset: number): CaretRange | null {
  let start = offset;
  let end = offset;
  while (start > 0 && isWordCharacter(text[start - 1])) start--;
  while (end < text.length && isWordCharacter(text[end])) end++;
  return end > start ? { start, end } : null;
}

export type NextMatch =
  /// Nothing changes.
  | { kind: "none" }
  /// A first range chosen (not active yet) and selected.
  | { kind: "pending"; ranges: CaretRange[]; select: CaretRange }
  /// A further occurrence added and selected (and revealed).
  | { kind: "added"; ranges: CaretRange[]; select: CaretRange };

/// Primary+D: the next occurrence of the first range's text after the last
/// range, wrapping to the start; the first press picks the word or selection.
export function addNextMatchingSelection(text: string, current: readonly CaretRange[], selection: CaretRange): NextMatch {
  let ranges = normaliseRanges(current, text.length);
  const a = Math.min(selection.start, selection.end);
  const b = Math.max(selection.start, selection.end);
  if (ranges.length === 0) {
    if (a === b) {
      const word = wordAround(text, a);
      return word ? { kind: "pending", ranges: [word], select: word } : { kind: "none" };
    }
    ranges = [{ start: a, end: b }];
  }
  const needle = text.slice(ranges[0].start, ranges[0].end);
  if (!needle) return { kind: "none" };
  const taken = new Set(ranges.filter((r) => r.end - r.start === needle.length).map((r) => r.start));
  const step = Math.max(1, needle.length);
  const lastEnd = ranges[ranges.length - 1].end;
  const search = (from: number, limit: number): number => {
    let at = text.indexOf(needle, from);
    while (at >= 0 && at < limit) {
      if (!taken.has(at)) return at;
      at = text.indexOf(needle, at + step);
    }
    return -1;
  };
  let hit = search(lastEnd, text.length);
  if (hit < 0) hit = search(0, lastEnd);
  if (hit < 0) return ranges.length === current.length ? { kind: "none" } : { kind: "pending", ranges, select: ranges[0] };
  const added = { start: hit, end: hit + needle.length };
  return { kind: "added", ranges: normaliseRanges([...ranges, added], text.length), select: added };
}

/// The composition previewed at every range: the text with `data` at each
/// (overlaps skipped as in an edit) and where each inserted piece lies.
export function compositionPreview(text: string, ranges: readonly CaretRange[], data: string): { text: string; pieces: CaretRange[] } {
  const result = applyAtCarets(text, ranges, data, "insertCompositionText");
  return { text: result.text, pieces: result.carets.map((end) => ({ start: end - data.length, end })) };
}

/// The most characters a selection may have for its occurrences to be drawn.
export const OCCURRENCE_LIMIT = 200;

/// Whether a selection is long enough, and short enough, for its occurrences to be drawn.
export function mayHaveOccurrences(selection: CaretRange): boolean {
  const length = Math.abs(selection.end - selection.start);
  return length > 0 && length <= OCCURRENCE_LIMIT;
}

/// The occurrences of the selected text touching the window (widened by the
/// text's length), when it is one short non-blank line found twice or more.
export function findOccurrenceHighlights(text: string, selection: CaretRange, windowStart: number, windowEnd: number): CaretRange[] {
  if (!mayHaveOccurrences(selection)) return [];
  const a = Math.min(selection.start, selection.end);
  const b = Math.max(selection.start, selection.end);
  const needle = text.slice(a, b);
  if (!needle.trim() || needle.includes("\n")) return [];
  const first = text.indexOf(needle);
  if (first < 0 || text.indexOf(needle, first + needle.length) < 0) return [];
  const from = Math.max(0, windowStart - needle.length);
  const to = Math.min(text.length, windowEnd + needle.length);
  const found: CaretRange[] = [];
  // A needle that cannot overlap itself splits the same from any start, so the
  // scan may begin at the window; one that can is scanned from its first hit.
  let at = selfOverlapping(needle) ? first : text.indexOf(needle, Math.max(first, from - needle.length));
  while (at >= 0 && at < to) {
    if (at + needle.length > from) found.push({ start: at, end: at + needle.length });
    at = text.indexOf(needle, at + needle.length);
  }
  return found;
}

function selfOverlapping(needle: string): boolean {
  for (let k = 1; k < needle.length; k++) if (needle.startsWith(needle.slice(k))) return true;
  return false;
}
