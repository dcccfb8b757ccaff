/// The scan of a document: comment ranges, unmatched
/// brackets and quotes, and the PHP tags (with the comments, the syntax boundaries laid over the rows); kept
/// valid across edits by shifting where an edit cannot change structure.
import type { Range } from "./rows.ts";
import { rowCount, rowOfOffset } from "./rows.ts";
import { commentTokens, hasRegexLiterals, lineCommentTokens } from "./language.ts";
import { keptScan, MARK_GAP, markIndexBefore, rescanStart, rescanText, RowWatch, SCAN_LOOKAHEAD, scanText, stopAtOldMarks, type Mark, type ScanMark, type TemplateScan, type TextPart } from "./comment-scan.ts";
import { firstEndingAfter, firstStartingAt, movedRange, rangesIn, ShiftedList } from "./shifted-list.ts";
import { sliceText, type TextChange } from "./text-change.ts";
import { keptFor, type TextVersions, type VersionKey } from "./text-version.ts";
import type { Decoration } from "./decorations.ts";

/// The region an edit's scan was made again in, in the text before it
/// (`oldStart`..`oldEnd`) and after it (`newStart`..`newEnd`): outside it
/// everything found is what the old scan found, moved by the change.
export interface ScanRegion {
  change: TextChange;
  oldStart: number;
  oldEnd: number;
  newStart: number;
  newEnd: number;
}

interface ScanFields {
  text: string;
  language: string | null;
  comments: ShiftedList<Range>;
  regexList: ShiftedList<Range>;
  phpBlockList: ShiftedList<Range>;
  scriptList: ShiftedList<Range>;
  /// The PHP tags of the languages that hold them, in order.
  phpTagList: ShiftedList<Decoration>;
  template: boolean;
  /// The unmatched brackets and quotes of a scan without marks (with marks, they are the bracket scan's).
  unmatchedList: ShiftedList<Range>;
  /// Where the comment scan can start again after an edit.
  marks?: ShiftedList<ScanMark>;
  /// The bracket scan, kept so that it can start again after an edit.
  brackets?: BracketScan;
  /// The region scanned again, for a scan made from the one before an edit.
  region?: ScanRegion;
}

/// The scan of a document: its lists are read by range (`syntaxBoundaries`,
/// `unmatchedIn`); the whole lists are made only when asked for.
export class SyntaxScan implements ScanFields {
  text!: string;
  language!: string | null;
  comments!: ShiftedList<Range>;
  regexList!: ShiftedList<Range>;
  phpBlockList!: ShiftedList<Range>;
  scriptList!: ShiftedList<Range>;
  phpTagList!: ShiftedList<Decoration>;
  template!: boolean;
  unmatchedList!: ShiftedList<Range>;
  marks?: ShiftedList<ScanMark>;
  brackets?: BracketScan;
  region?: ScanRegion;

  constructor(fields: ScanFields) {
    Object.assign(this, fields);
  }

  get commentRanges(): Range[] {
    return this.comments.slice();
  }

  get regexes(): Range[] {
    return this.regexList.slice();
  }

  get phpBlocks(): Range[] {
    return this.phpBlockList.slice();
  }

  get scriptContents(): Range[] {
    return this.scriptList.slice();
  }

  get phpTags(): Decoration[] {
    return this.phpTagList.slice();
  }

  /// Every unmatched bracket and quote, in order.
  get unmatchedRanges(): Range[] {
    return unmatchedIn(this, 0, Infinity);
  }
}

/// The brackets still open at a place, the latest first (shared between
/// places: a list is never changed once made).
interface OpenBracket {
  offset: number;
  bracket: string;
  below: OpenBracket | null;
}

/// A bracket scan's mark: its state is the brackets open there, as they
/// stood before the scan's moves from index `moves` on (see `BracketScan`).
interface BracketMark extends Mark<OpenBracket | null> {
  moves: number;
}

/// One edit's move of the open brackets: those at `end` or later (in the
/// text before it) move by `delta`; none lies between `start` and `end`.
interface BracketMove {
  start: number;
  end: number;
  delta: number;
}

/// What the bracket scan found: the closers and quotes left unmatched, the
/// brackets open at the end, and its marks. The open brackets of the marks
/// and of the end are moved only when read: each edit adds its move to
/// `moves`, and a state is brought across the moves after those it has had.
interface BracketScan {
  closers: ShiftedList<Range>;
  open: OpenBracket | null;
  /// How many of `moves` the brackets open at the end have had.
  openMoves: number;
  marks: ShiftedList<BracketMark>;
  moves: readonly BracketMove[];
}

/// Moves kept before the marks' states are all brought across them at once.
const KEPT_MOVES = 64;

/// The open brackets as they stand after a move (none lies inside the change).
function movedOpen(open: OpenBracket | null, move: BracketMove, memo: Map<OpenBracket, OpenBracket | null>): OpenBracket | null {
  if (!open || open.offset < move.start) return open;
  const known = memo.get(open);
  if (known !== undefined) return known;
  const moved = { offset: open.offset + move.delta, bracket: open.bracket, below: movedOpen(open.below, move, memo) };
  memo.set(open, moved);
  return moved;
}

/// Open brackets brought across the moves from index `from` on.
function acrossMoves(open: OpenBracket | null, moves: readonly BracketMove[], from: number): OpenBracket | null {
  for (let i = from; i < moves.length && open; i++) open = movedOpen(open, moves[i], new Map());
  return open;
}

const markState = (scan: BracketScan, mark: BracketMark) => acrossMoves(mark.state, scan.moves, mark.moves);
const endOpen = (scan: BracketScan) => acrossMoves(scan.open, scan.moves, scan.openMoves);

const movedBracketMark = (mark: BracketMark, delta: number): BracketMark => ({ offset: mark.offset + delta, state: mark.state, moves: mark.moves });

/// The bracket scan with every state brought across its moves.
function settledBrackets(scan: BracketScan): BracketScan {
  const marks = scan.marks.slice().map((mark) => ({ offset: mark.offset, state: markState(scan, mark), moves: 0 }));
  return { closers: scan.closers, open: endOpen(scan), openMoves: 0, marks: ShiftedList.of(marks, movedBracketMark), moves: [] };
}

const FULL_WIDTH: Record<string, string> = { "（": "(", "）": ")", "［": "[", "］": "]", "｛": "{", "｝": "}" };
const MATCH: Record<string, string> = { ")": "(", "]": "[", "}": "{" };

function isEscaped(text: string, index: number): boolean {
  let slashes = 0;
  for (let i = index - 1; i >= 0 && text.charCodeAt(i) === 92; i--) slashes++;
  return slashes % 2 === 1;
}

/// Unmatched brackets and quotes, skipping comments and regex literals.
export function findUnmatched(text: string, language: string | null, skip: Range[]): Range[] {
  const run = runBrackets(text, language, [ShiftedList.of(skip, movedRange)], 0, null, null);
  return unmatchedOf(run.closers, run.open, 0, Infinity);
}

/// The unmatched closers and quotes and the brackets left open that lie in from..to, in order.
function unmatchedOf(closers: ShiftedList<Range> | Range[], open: OpenBracket | null, from: number, to: number): Range[] {
  const unmatched = Array.isArray(closers) ? closers.filter((range) => range.end > from && range.start < to) : rangesIn(closers, from, to);
  const opened: Range[] = [];
  for (let at = open; at; at = at.below) if (at.offset >= from && at.offset < to) opened.push({ start: at.offset, end: at.offset + 1 });
  if (opened.length === 0) return unmatched;
  return unmatched.concat(opened).sort((a, b) => a.start - b.start);
}

/// The unmatched brackets and quotes of a scan that lie in from..to, in order.
export function unmatchedIn(scan: SyntaxScan, from: number, to: number): Range[] {
  if (!scan.brackets) return rangesIn(scan.unmatchedList, from, to);
  return unmatchedOf(scan.brackets.closers, endOpen(scan.brackets), from, to);
}

/// The bracket scan from `from` (a place it reached between tokens) with the
/// brackets open there, stepping over the ranges of `skip` (ordered lists, of
/// ranges apart from each other's), leaving marks and stopping at `stop` as
/// the comment scan does. `text` may be a part of the document that starts
/// at `base`: the offsets taken and given are the document's.
function runBrackets(
  text: string,
  language: string | null,
  skip: ShiftedList<Range>[],
  from: number,
  open: OpenBracket | null,
  watch: RowWatch<OpenBracket | null> | null,
  base = 0,
): { closers: Range[]; open: OpenBracket | null; stoppedAt: number } {
  const quotes = language !== null && language !== "plaintext" && language !== "markdown";
  const closers: Range[] = [];
  // The next range of each list to skip.
  const next = skip.map((list) => firstEndingAfter(list, from));
  const ranges = skip.map((list, k) => (next[k] < list.length ? list.at(next[k]) : null));
  const watching = watch !== null && watch.watching;
  let i = from - base;
  const length = text.length;
  scan: while (i < length) {
    if (watching && text.charCodeAt(i - 1) === 10 && watch.reached(i, open, keepOpen)) break;
    for (let k = 0; k < ranges.length; k++) {
      let range = ranges[k];
      while (range && range.end - base <= i) range = ranges[k] = ++next[k] < skip[k].length ? skip[k].at(next[k]) : null;
      if (range && range.start - base <= i) {
        i = range.end - base;
        continue scan;
      }
    }
    const code = text.charCodeAt(i);
    // Only quotes and brackets (ASCII or full-width) matter; the rest is stepped over without a string per character.
    if (code !== 34 && code !== 39 && code !== 96 && code !== 40 && code !== 41 && code !== 91 && code !== 93 && code !== 123 && code !== 125 && code < 0xff08) {
      i++;
      continue;
    }
    let ch = text[i];
    if (ch in FULL_WIDTH) ch = FULL_WIDTH[ch];
    if (quotes && (ch === '"' || ch === "'" || ch === "`") && !isEscaped(text, i)) {
      let at = i + 1;
      while (at < length && !(text.charCodeAt(at) === code && !isEscaped(text, at))) at++;
      if (at >= length) {
        closers.push({ start: base + i, end: base + i + 1 });
        break;
      }
      i = at + 1;
      continue;
    }
    if (ch === "(" || ch === "[" || ch === "{") open = { offset: base + i, bracket: ch, below: open };
    else if (ch === ")" || ch === "]" || ch === "}") {
      if (open && open.bracket === MATCH[ch]) open = open.below;
      else closers.push({ start: base + i, end: base + i + 1 });
    }
    i++;
  }
  return { closers, open, stoppedAt: watch?.stoppedAt ?? -1 };
}

/// Open brackets are never changed once made, so a mark keeps them as they are.
const keepOpen = (open: OpenBracket | null) => open;

/// Whether the brackets open in the new text equal the old ones moved by the change.
function sameOpen(now: OpenBracket | null, old: OpenBracket | null, change: TextChange, delta: number): boolean {
  while (now !== old) {
    if (!now || !old || now.bracket !== old.bracket) return false;
    const moved = old.offset < change.beforeStart ? old.offset : old.offset >= change.beforeEnd ? old.offset + delta : -1;
    if (now.offset !== moved) return false;
    now = now.below;
    old = old.below;
  }
  return true;
}

/// Where the bracket scan after an edit starts again: at its last mark
/// before both the change and `skipFrom` (where the comment scan starts again).
function bracketRescanStart(scan: BracketScan, change: TextChange, skipFrom: number): number {
  const k = markIndexBefore(scan.marks, Math.min(change.beforeStart - SCAN_LOOKAHEAD, skipFrom));
  return k >= 0 ? scan.marks.at(k).offset : 0;
}

/// The bracket scan of the new text from the old one, scanned again from a
/// mark before both the change and `skipFrom` (where the skipped ranges may
/// differ) until it meets an old mark in the same state past both.
function rescanBrackets(kept: BracketScan, after: TextPart, change: TextChange, language: string | null, skip: ShiftedList<Range>[], skipFrom: number, skipTo: number | null): BracketScan & { from: number; stoppedAt: number } {
  const old = kept.moves.length >= KEPT_MOVES ? settledBrackets(kept) : kept;
  const delta = change.insertedText.length - change.removedText.length;
  const k = markIndexBefore(old.marks, Math.min(change.beforeStart - SCAN_LOOKAHEAD, skipFrom));
  const start = k >= 0 ? old.marks.at(k) : { offset: 0, state: null, moves: 0 };
  const moves = old.moves.concat({ start: change.beforeStart, end: change.beforeEnd, delta });
  const found: BracketMark[] = [];
  const stop = skipTo === null ? null : stopAtOldMarks<OpenBracket | null, BracketMark>(old.marks, k, change, Math.max(change.nextEnd, skipTo), (mark, open) => sameOpen(open, markState(old, mark), change, delta));
  const run = runBrackets(after.text, language, skip, start.offset, markState(old, start), new RowWatch(start.offset, found, stop, after.start), after.start);
  // The marks the scan left stand in the new text: they have had every move.
  for (const mark of found) mark.moves = moves.length;
  const from = start.offset;
  if (run.stoppedAt < 0) {
    return { closers: old.closers.spliced(firstStartingAt(old.closers, from), old.closers.length, run.closers, delta), open: run.open, openMoves: moves.length, marks: old.marks.spliced(k + 1, old.marks.length, found, delta), moves, from, stoppedAt: -1 };
  }
  const oldFrom = run.stoppedAt - delta;
  const closers = old.closers.spliced(firstStartingAt(old.closers, from), firstStartingAt(old.closers, oldFrom), run.closers, delta);
  const marks = old.marks.spliced(k + 1, old.marks.search((mark) => mark.offset >= oldFrom), found, delta);
  return { closers, open: old.open, openMoves: old.openMoves, marks, moves, from, stoppedAt: run.stoppedAt };
}

const PHP_TAG = /<\?php(?![\w])|<\?=|\?>/gi;
/// How far a PHP tag reaches, with the character after it that it reads.
const PHP_TAG_REACH = 8;

/// The PHP tags that start between `from` and `to`.
function phpTags(text: string, from: number, to: number, into: Decoration[]): void {
  // A part of the text (with the reach of a tag past `to`) so that the search stops there.
  const part = from === 0 && to >= text.length ? text : sliceText(text, from, Math.min(text.length, to + PHP_TAG_REACH));
  PHP_TAG.lastIndex = 0;
  for (let match = PHP_TAG.exec(part); match && from + match.index < to; match = PHP_TAG.exec(part)) {
    into.push({ start: from + match.index, end: from + match.index + match[0].length, className: "embedded-php-tag" });
  }
}

function mergedSkip(comments: Range[], regexes: Range[]): Range[] {
  if (regexes.length === 0) return comments;
  return comments.concat(regexes).sort((a, b) => a.start - b.start);
}

function hasPhpTags(language: string | null): boolean {
  return language === "php" || language === "xml" || language === "astro";
}

function allPhpTags(text: string, language: string | null): Decoration[] {
  const result: Decoration[] = [];
  if (hasPhpTags(language)) phpTags(text, 0, text.length, result);
  return result;
}

/// The syntax boundaries laid over the rows that touch from..to: the PHP
/// tags, then the comments. Made for the range asked, so a key that redraws
/// one row does not make one for every comment of the document.
export function syntaxBoundaries(scan: SyntaxScan, from = 0, to = Infinity): Decoration[] {
  const result: Decoration[] = rangesIn(scan.phpTagList, from, to);
  for (const range of rangesIn(scan.comments, from, to)) result.push({ start: range.start, end: range.end, className: "multiline-comment" });
  return result;
}

/// The PHP tags of the new text, found again only near the change.
function phpTagsAfterEdit(old: ShiftedList<Decoration>, after: string, change: TextChange, language: string | null): ShiftedList<Decoration> {
  if (!hasPhpTags(language)) return old;
  const delta = change.insertedText.length - change.removedText.length;
  const from = Math.max(0, change.beforeStart - PHP_TAG_REACH);
  const to = change.nextEnd + PHP_TAG_REACH;
  const a = firstStartingAt(old, from);
  const resume = a > 0 ? Math.max(from, old.at(a - 1).end) : from;
  const found: Decoration[] = [];
  phpTags(after, resume, to, found);
  return old.spliced(a, firstStartingAt(old, to - delta), found, delta);
}

function bracketScan(text: string, language: string | null, scanned: Pick<TemplateScan, "comments" | "regexes">): BracketScan {
  const found: BracketMark[] = [];
  const skip = [ShiftedList.of(scanned.comments, movedRange), ShiftedList.of(scanned.regexes, movedRange)];
  const run = runBrackets(text, language, skip, 0, null, new RowWatch(0, found, null));
  const marks = [{ offset: 0, state: null, moves: 0 }, ...found.map((mark) => ({ offset: mark.offset, state: mark.state, moves: 0 }))];
  return { closers: ShiftedList.of(run.closers, movedRange), open: run.open, openMoves: 0, marks: ShiftedList.of(marks, movedBracketMark), moves: [] };
}

const listOf = (ranges: Range[]) => ShiftedList.of(ranges, movedRange);

function build(text: string, language: string | null, scanned: TemplateScan): SyntaxScan {
  const kept = keptScan(scanned);
  const brackets = kept ? bracketScan(text, language, scanned) : undefined;
  return new SyntaxScan({
    text,
    language,
    comments: listOf(scanned.comments),
    regexList: listOf(scanned.regexes),
    phpBlockList: listOf(scanned.phpBlocks),
    scriptList: listOf(scanned.scriptContents),
    template: scanned.template === true,
    unmatchedList: listOf(brackets ? [] : findUnmatched(text, language, mergedSkip(scanned.comments, scanned.regexes))),
    phpTagList: ShiftedList.of(allPhpTags(text, language), movedRange),
    marks: kept?.marks,
    brackets,
  });
}

/// How much of the new text after a change the scans after an edit read
/// first: they stop at the first old mark past the change in the same state,
/// most often within two marks' distance.
const RESCAN_PART = 8 * MARK_GAP;

/// The scans of the new text again from their marks before the change, in
/// `part` of it (the whole text when null, or a part that runs to its end);
/// null when a scan in a part that ends before the text's end runs to the
/// part's end (or past the reach of its last step) without stopping.
function rescanIn(old: SyntaxScan, after: string, change: TextChange, part: TextPart | null) {
  const kept = { comments: old.comments, regexes: old.regexList, phpBlocks: old.phpBlockList, scriptContents: old.scriptList, marks: old.marks! };
  const comments = rescanText(kept, after, change, old.language, part ?? undefined);
  if (!comments) return null;
  const cut = part !== null && part.start + part.text.length < after.length;
  const reach = cut ? part.start + part.text.length - SCAN_LOOKAHEAD : Infinity;
  if (cut && (comments.stoppedAt === null || comments.stoppedAt > reach)) return null;
  const brackets = rescanBrackets(old.brackets!, part ?? { text: after, start: 0 }, change, old.language, [comments.scan.comments, comments.scan.regexes], comments.from, comments.stoppedAt);
  if (cut && (brackets.stoppedAt < 0 || brackets.stoppedAt > reach)) return null;
  return { comments, brackets };
}

/// The scan of the new text after an edit that may change its structure,
/// scanned again only around the change; null when it must be made afresh.
/// The scans read first a part of the text around the change (through
/// `sliceText`, so a document joined from pieces is not copied whole to be
/// read), and the whole text only when they do not stop in it.
export function syntaxScanAfterEdit(old: SyntaxScan, after: string, change: TextChange): SyntaxScan | null {
  const language = old.language;
  if (!old.brackets || !old.marks || old.marks.length === 0) return null;
  const from = bracketRescanStart(old.brackets, change, rescanStart(old.marks, change).offset);
  const to = change.nextEnd + RESCAN_PART;
  const part = from > 0 || to < after.length ? { text: sliceText(after, from, to), start: from } : null;
  const found = (part && rescanIn(old, after, change, part)) || rescanIn(old, after, change, null);
  if (!found) return null;
  const { comments, brackets } = found;
  const delta = change.insertedText.length - change.removedText.length;
  const newStart = Math.min(comments.from, brackets.from);
  const newEnd = comments.stoppedAt === null || brackets.stoppedAt < 0 ? after.length : Math.max(comments.stoppedAt, brackets.stoppedAt);
  return new SyntaxScan({
    text: after,
    language,
    comments: comments.scan.comments,
    regexList: comments.scan.regexes,
    phpBlockList: comments.scan.phpBlocks,
    scriptList: comments.scan.scriptContents,
    template: false,
    unmatchedList: old.unmatchedList,
    phpTagList: phpTagsAfterEdit(old.phpTagList, after, change, language),
    marks: comments.scan.marks,
    brackets: { closers: brackets.closers, open: brackets.open, openMoves: brackets.openMoves, marks: brackets.marks, moves: brackets.moves },
    region: { change, oldStart: newStart, oldEnd: newEnd - delta, newStart, newEnd },
  });
}

/// The scan of a text, made afresh.
export function syntaxScan(text: string, language: string | null): SyntaxScan {
  return build(text, language, scanText(text, language));
}

const STRUCTURAL = /[\n()[\]{}"'`\\<>?/=]/;

function quoteEscapeFlips(before: string, after: string, change: TextChange): boolean {
  // The quote just after the change (after any backslashes) must keep its escaping.
  const probe = (text: string, at: number): boolean | null => {
    let end = at;
    while (end < text.length && text.charCodeAt(end) === 92) end++;
    const ch = text[end];
    if (ch !== '"' && ch !== "'" && ch !== "`") return null;
    return isEscaped(text, end);
  };
  return probe(before, change.beforeEnd) !== probe(after, change.nextEnd);
}

function tokenNear(text: string, start: number, end: number, tokens: string[]): boolean {
  if (tokens.length === 0) return false;
  const reach = tokens[0].length;
  const window = text.slice(Math.max(0, start - reach), Math.min(text.length, end + reach));
  return tokens.some((token) => window.includes(token));
}

function rowsAroundHaveSlash(text: string, start: number, end: number): boolean {
  const from = text.lastIndexOf("\n", start - 1) + 1;
  let to = text.indexOf("\n", end);
  if (to === -1) to = text.length;
  return text.slice(from, to).includes("/");
}

/// Whether an edit may change the structure the scan found.
export function editMayChangeStructure(before: string, after: string, change: TextChange, language: string | null): boolean {
  if (STRUCTURAL.test(change.removedText) || STRUCTURAL.test(change.insertedText)) return true;
  if (quoteEscapeFlips(before, after, change)) return true;
  if (
    (hasRegexLiterals(language) || language === "xml" || language === "php" || language === "astro") &&
    rowsAroundHaveSlash(before, change.beforeStart, change.beforeEnd)
  )
    return true;
  return commentTokenNear(before, after, change, language);
}

function commentTokenNear(before: string, after: string, change: TextChange, language: string | null): boolean {
  const tokens = commentTokens(language);
  return tokenNear(before, change.beforeStart, change.beforeEnd, tokens) || tokenNear(after, change.nextStart, change.nextEnd, tokens);
}

function shiftRanges(ranges: Range[], change: TextChange, extendable: Range[]): Range[] {
  const delta = change.insertedText.length - change.removedText.length;
  const result: Range[] = [];
  for (const range of ranges) {
    if (range.end < change.beforeStart) result.push(range);
    else if (range.end === change.beforeStart) {
      // A line comment that ended at its row's end grows over typing appended to it.
      result.push(extendable.includes(range) ? { start: range.start, end: range.end + change.insertedText.length } : range);
    } else if (range.start >= change.beforeEnd) result.push({ start: range.start + delta, end: range.end + delta });
    else result.push({ start: Math.min(range.start, change.beforeStart), end: Math.max(range.end, change.beforeEnd) + delta });
  }
  return result;
}


function rowsOfRange(text: string, range: Range, into: Set<number>): void {
  const first = rowOfOffset(text, range.start);
  const last = rowOfOffset(text, Math.max(range.start, range.end - 1));
  for (let row = first; row <= last; row++) into.add(row);
}

function touches(range: Range, start: number, end: number): boolean {
  return range.start <= end && range.end >= start;
}

/// Rows whose comment coverage changed with an edit (`beforeRanges` are the
/// comment ranges of the old text, `afterRanges` of the new): for scans
/// without marks, whose lists are made whole.
export function commentRowsChanged(
  before: string,
  after: string,
  change: TextChange | null,
  language: string | null,
  beforeRanges: Range[],
  afterRanges: Range[],
): number[] {
  if (!change || before === after) return [];
  if (!commentTokenNear(before, after, change, language)) return [];
  const same =
    beforeRanges.length === afterRanges.length &&
    beforeRanges.every((r, k) => {
      const moved = r.start >= change.beforeEnd ? change.insertedText.length - change.removedText.length : 0;
      return r.start + moved === afterRanges[k].start && r.end + moved === afterRanges[k].end;
    });
  if (same) return [];
  const rows = new Set<number>();
  rows.add(rowOfOffset(after, change.nextStart));
  rows.add(rowOfOffset(after, change.nextEnd));
  const delta = change.insertedText.length - change.removedText.length;
  for (const range of beforeRanges) {
    if (!touches(range, change.beforeStart, change.beforeEnd)) continue;
    const start = range.start >= change.beforeEnd ? range.start + delta : Math.min(range.start, change.nextStart);
    const end = Math.max(start, range.end + delta);
    rowsOfRange(after, { start, end: Math.min(after.length, end) }, rows);
  }
  for (const range of afterRanges) if (touches(range, change.nextStart, change.nextEnd)) rowsOfRange(after, range, rows);
  return [...rows].sort((a, b) => a - b);
}

/// The rows carrying unmatched marks, when the edit may change the bracket structure.
function unmatchedRowsIfStructural(text: string, change: TextChange, unmatched: Range[]): number[] {
  if (!/[()[\]{}"'`\\（）［］｛｝]/.test(change.removedText + change.insertedText)) return [];
  const rows = new Set<number>();
  for (const range of unmatched) rows.add(rowOfOffset(text, range.start));
  return [...rows];
}

/// An old range as it stands in the new text: moved when after the change,
/// and its ends inside the change put at the change's edges.
function rangeAcross(range: Range, change: TextChange): Range {
  const delta = change.insertedText.length - change.removedText.length;
  const at = (offset: number, inside: number) => (offset <= change.beforeStart ? offset : offset >= change.beforeEnd ? offset + delta : inside);
  return { start: at(range.start, change.nextStart), end: at(range.end, change.nextEnd) };
}

/// Adds to `rows` the rows (of `after`) of the ranges found in one of two
/// ordered lists and not the other (`old` already as the ranges stand in the new text).
function differingRows(after: string, old: Range[], fresh: Range[], rows: Set<number>): void {
  let i = 0;
  let j = 0;
  while (i < old.length || j < fresh.length) {
    const a = old[i];
    const b = fresh[j];
    if (a && b && a.start === b.start && a.end === b.end) {
      i++;
      j++;
    } else if (b === undefined || (a !== undefined && (a.start < b.start || (a.start === b.start && a.end < b.end)))) {
      rowsOfRange(after, { start: Math.min(a.start, after.length), end: Math.min(a.end, after.length) }, rows);
      i++;
    } else {
      rowsOfRange(after, b, rows);
      j++;
    }
  }
}

/// The rows of the new text whose comment boundaries or unmatched marks an
/// edit changed, from the scans before and after it. A scan made again
/// around the change compares only what it found there (and the brackets
/// left open at the end); a scan without marks compares its whole lists.
export function rowsChangedByEdit(before: string, after: string, change: TextChange, old: SyntaxScan, fresh: SyntaxScan): number[] {
  const region = fresh.region;
  if (!region || region.change !== change || !old.brackets || !fresh.brackets) {
    const rows = commentRowsChanged(before, after, change, old.language, old.commentRanges, fresh.commentRanges);
    const oldUnmatched = unmatchedRowsIfStructural(before, change, old.unmatchedRanges);
    if (oldUnmatched.length && rowCount(before) === rowCount(after)) rows.push(...oldUnmatched);
    rows.push(...unmatchedRowsIfStructural(after, change, fresh.unmatchedRanges));
    return [...new Set(rows)];
  }
  const rows = new Set<number>();
  const across = (ranges: Range[]) => ranges.map((range) => rangeAcross(range, change));
  differingRows(after, across(rangesIn(old.comments, region.oldStart, region.oldEnd)), rangesIn(fresh.comments, region.newStart, region.newEnd), rows);
  differingRows(after, across(rangesIn(old.brackets.closers, region.oldStart, region.oldEnd)), rangesIn(fresh.brackets.closers, region.newStart, region.newEnd), rows);
  // The brackets left open at the end are the old ones unless the scan reached the end.
  if (fresh.brackets.open !== old.brackets.open) {
    differingRows(after, across(unmatchedOf([], endOpen(old.brackets), 0, Infinity)), unmatchedOf([], endOpen(fresh.brackets), 0, Infinity), rows);
  }
  return [...rows].sort((a, b) => a - b);
}

export function isInComment(scan: SyntaxScan, offset: number): boolean {
  const i = firstEndingAfter(scan.comments, offset);
  return i < scan.comments.length && scan.comments.at(i).start <= offset;
}

const RECENT_SCANS = 3;

interface KeptScan extends VersionKey {
  readonly scan: SyntaxScan;
  version?: number;
}

/// The kept scan of one document: reused while the text and language are the
/// same, and carried across edits by scanning again around the change (or,
/// for languages without marks, by shifting where an edit cannot change
/// structure). Each scan is kept with its text's version when the caller
/// knows it: a scan of another version is passed over without comparing texts.
export class SyntaxScanCache {
  private kept: KeptScan | null = null;
  /// The scans of the documents shown last before this one (a switch back to a tab finds its scan).
  private recent: KeptScan[] = [];

  private get cache(): SyntaxScan | null {
    return this.kept?.scan ?? null;
  }

  private set cache(scan: SyntaxScan | null) {
    this.kept = scan ? { text: scan.text, scan } : null;
  }

  /// The scan of a text (at `version`), from the cache when it is for the same text and language.
  scan(text: string, language: string | null, version?: number): SyntaxScan {
    if (this.kept && keptFor(this.kept, text, version) && this.kept.scan.language === language) return this.keep(this.kept, version);
    const kept = this.recent.findIndex((entry) => keptFor(entry, text, version) && entry.scan.language === language);
    const found = kept >= 0 ? this.recent.splice(kept, 1)[0] : { text, scan: syntaxScan(text, language) };
    if (this.kept) this.recent.unshift(this.kept);
    this.recent.length = Math.min(this.recent.length, RECENT_SCANS);
    this.kept = found;
    return this.keep(found, version);
  }

  /// A scan found by its text takes the version it was asked for.
  private keep(entry: KeptScan, version: number | undefined): SyntaxScan {
    if (version !== undefined && entry.version === undefined) entry.version = version;
    return entry.scan;
  }

  drop(): void {
    this.kept = null;
    this.recent = [];
  }

  /// Keeps the cached scan valid across an edit (from the version of
  /// `before` to that of `after`, when known), or drops it (rebuilt on next use).
  update(before: string, after: string, change: TextChange | null, language: string | null, versions?: TextVersions): void {
    if (!change || !this.kept || !keptFor(this.kept, before, versions?.before) || this.kept.scan.language !== language) {
      this.kept = null;
      return;
    }
    this.carry(before, after, change, language);
    if (this.kept && versions) this.kept.version = versions.after;
  }

  private carry(before: string, after: string, change: TextChange, language: string | null): void {
    if (!this.cache) return;
    // A scan with marks is made again around the change, whatever the change.
    if (this.cache.brackets) {
      this.cache = syntaxScanAfterEdit(this.cache, after, change);
      return;
    }
    if (editMayChangeStructure(before, after, change, language)) {
      this.cache = null;
      return;
    }
    const lineTokens = lineCommentTokens(language);
    const extendable =
      change.beforeStart === change.beforeEnd && change.insertedText.length > 0 && !change.insertedText.includes("\n")
        ? this.cache.commentRanges.filter(
            (range) =>
              range.end === change.beforeStart &&
              (before.charCodeAt(range.end) === 10 || range.end === before.length) &&
              lineTokens.some((token) => before.startsWith(token, range.start)),
          )
        : [];
    const comments = shiftRanges(this.cache.commentRanges, change, extendable);
    const delta = change.insertedText.length - change.removedText.length;
    const shiftPlain = (ranges: Range[]) =>
      listOf(ranges.map((r) => (r.start >= change.beforeEnd ? { start: r.start + delta, end: r.end + delta } : r.end <= change.beforeStart ? r : { start: r.start, end: r.end + delta })));
    this.cache = new SyntaxScan({
      text: after,
      language,
      comments: listOf(comments),
      regexList: shiftPlain(this.cache.regexes),
      phpBlockList: shiftPlain(this.cache.phpBlocks),
      scriptList: shiftPlain(this.cache.scriptContents),
      template: this.cache.template,
      unmatchedList: listOf(this.cache.unmatchedRanges.map((r) => (r.start >= change.beforeEnd ? { start: r.start + delta, end: r.end + delta } : r))),
      phpTagList: ShiftedList.of(allPhpTags(after, language), movedRange),
    });
  }

  /// Rescans when a row starting with a comment token is not (or only partly)
  /// covered by the cached comments; true when the cache was replaced.
  rescanForRow(text: string, language: string | null, rowStart: number, rowEnd: number, version?: number): boolean {
    const scan = this.scan(text, language, version);
    // A scan kept by scanning again around each change is exact already.
    if (scan.brackets) return false;
    let at = rowStart;
    while (at < rowEnd && (text[at] === " " || text[at] === "\t")) at++;
    const tokens = commentTokens(language).filter((t) => t !== "<?php" && t !== "<?=" && t !== "?>");
    if (!tokens.some((token) => text.startsWith(token, at))) return false;
    const covering = scan.commentRanges.find((r) => r.start <= at && r.end > at);
    if (covering && covering.end >= rowEnd) return false;
    const fresh = build(text, language, scanText(text, language));
    const better = fresh.commentRanges.find((r) => r.start <= at && r.end > at);
    if (better && (!covering || better.end > covering.end)) {
      this.kept = { text, scan: fresh, version };
      return true;
    }
    return false;
  }
}
