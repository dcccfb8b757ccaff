/// The scan of a document: comment ranges, unmatched
/// brackets and quotes, and the PHP tags (with the comments, the syntax boundaries laid over the rows); kept
/// valid across edits by shifting where an edit cannot change structure.
import type { Range } from "./rows.ts";
import { rowOfOffset } from "./rows.ts";
import { commentTokens, hasRegexLiterals, lineCommentTokens } from "./language.ts";
import { markBefore, movedFrom, rangesBefore, rangesContain, rescanText, RowWatch, SCAN_LOOKAHEAD, scanText, type Mark, type ScanMark, type ScanStop, type TemplateScan } from "./comment-scan.ts";
import type { TextChange } from "./text-change.ts";
import type { Decoration } from "./decorations.ts";

export interface SyntaxScan {
  text: string;
  language: string | null;
  commentRanges: Range[];
  unmatchedRanges: Range[];
  /// The PHP tags of the languages that hold them, in order.
  phpTags: Decoration[];
  regexes: Range[];
  phpBlocks: Range[];
  scriptContents: Range[];
  template: boolean;
  /// Where the comment scan can start again after an edit.
  marks?: ScanMark[];
  /// The bracket scan, kept so that it can start again after an edit.
  brackets?: BracketScan;
}

/// The brackets still open at a place, the latest first (shared between
/// places: a list is never changed once made).
interface OpenBracket {
  offset: number;
  bracket: string;
  below: OpenBracket | null;
}

type BracketMark = Mark<OpenBracket | null>;

/// What the bracket scan found: the closers and quotes left unmatched, the
/// brackets open at the end, whether an unclosed quote ended it, and its marks.
interface BracketScan {
  closers: Range[];
  open: OpenBracket | null;
  marks: BracketMark[];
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
  return unmatchedOf(runBrackets(text, language, skip, 0, null, null));
}

function unmatchedOf(scan: Pick<BracketScan, "closers" | "open">): Range[] {
  const unmatched = scan.closers.slice();
  for (let open = scan.open; open; open = open.below) unmatched.push({ start: open.offset, end: open.offset + 1 });
  return unmatched.sort((a, b) => a.start - b.start);
}

/// The bracket scan from `from` (a place it reached between tokens) with the
/// brackets open there, leaving marks and stopping at `stop` as the comment scan does.
function runBrackets(
  text: string,
  language: string | null,
  skip: Range[],
  from: number,
  open: OpenBracket | null,
  watch: RowWatch<OpenBracket | null> | null,
): BracketScan & { stoppedAt: number } {
  const quotes = language !== null && language !== "plaintext" && language !== "markdown";
  const closers: Range[] = [];
  let skipIndex = firstEndingAfter(skip, from);
  const watching = watch !== null && watch.watching;
  let i = from;
  const length = text.length;
  while (i < length) {
    if (watching && text.charCodeAt(i - 1) === 10 && watch.reached(i, open, keepOpen)) break;
    while (skipIndex < skip.length && skip[skipIndex].end <= i) skipIndex++;
    if (skipIndex < skip.length && skip[skipIndex].start <= i) {
      i = skip[skipIndex].end;
      continue;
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
        closers.push({ start: i, end: i + 1 });
        break;
      }
      i = at + 1;
      continue;
    }
    if (ch === "(" || ch === "[" || ch === "{") open = { offset: i, bracket: ch, below: open };
    else if (ch === ")" || ch === "]" || ch === "}") {
      if (open && open.bracket === MATCH[ch]) open = open.below;
      else closers.push({ start: i, end: i + 1 });
    }
    i++;
  }
  return { closers, open, marks: watch?.marks ?? [], stoppedAt: watch?.stoppedAt ?? -1 };
}

/// Open brackets are never changed once made, so a mark keeps them as they are.
const keepOpen = (open: OpenBracket | null) => open;

/// The open brackets of the old text as they stand in the new one (none inside the change).
function movedOpen(open: OpenBracket | null, change: TextChange, delta: number, memo: Map<OpenBracket, OpenBracket | null>): OpenBracket | null | undefined {
  if (!open || open.offset < change.beforeStart) return open;
  const known = memo.get(open);
  if (known !== undefined) return known;
  if (open.offset < change.beforeEnd) return undefined;
  const below = movedOpen(open.below, change, delta, memo);
  if (below === undefined) return undefined;
  const moved = { offset: open.offset + delta, bracket: open.bracket, below };
  memo.set(open, moved);
  return moved;
}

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

/// The bracket scan of the new text from the old one, scanned again from a
/// mark before both the change and `skipFrom` (where the skipped ranges may
/// differ) until it meets an old mark in the same state past both.
function rescanBrackets(old: BracketScan, after: string, change: TextChange, language: string | null, skip: Range[], skipFrom: number, skipTo: number | null): BracketScan {
  const delta = change.insertedText.length - change.removedText.length;
  const k = markBefore(old.marks, Math.min(change.beforeStart - SCAN_LOOKAHEAD, skipFrom));
  const start: BracketMark = k >= 0 ? old.marks[k] : { offset: 0, state: null };
  const later = new Map<number, BracketMark>();
  for (let j = k + 1; j < old.marks.length; j++) if (old.marks[j].offset >= change.beforeEnd) later.set(old.marks[j].offset, old.marks[j]);
  const fresh = old.marks.slice(0, k + 1);
  const stop: ScanStop<OpenBracket | null> | null = skipTo === null ? null : {
    from: Math.max(change.nextEnd, skipTo),
    at(offset, open) {
      const mark = later.get(offset - delta);
      return mark !== undefined && sameOpen(open, mark.state, change, delta);
    },
  };
  const run = runBrackets(after, language, skip, start.offset, start.state, new RowWatch(start.offset, fresh, stop));
  if (run.stoppedAt < 0) return { closers: rangesBefore(old.closers, start.offset).concat(run.closers), open: run.open, marks: fresh };
  const oldFrom = run.stoppedAt - delta;
  const memo = new Map<OpenBracket, OpenBracket | null>();
  for (const mark of old.marks) if (mark.offset >= oldFrom) fresh.push({ offset: mark.offset + delta, state: movedOpen(mark.state, change, delta, memo) ?? null });
  const closers = rangesBefore(old.closers, start.offset).concat(run.closers, movedFrom(old.closers, oldFrom, delta));
  return { closers, open: movedOpen(old.open, change, delta, memo) ?? null, marks: fresh };
}

function mergedSkip(comments: Range[], regexes: Range[]): Range[] {
  if (regexes.length === 0) return comments;
  return comments.concat(regexes).sort((a, b) => a.start - b.start);
}

const PHP_TAG = /<\?php(?![\w])|<\?=|\?>/gi;
/// How far a PHP tag reaches, with the character after it that it reads.
const PHP_TAG_REACH = 8;

/// The PHP tags that start between `from` and `to`.
function phpTags(text: string, from: number, to: number, into: Decoration[]): void {
  // A part of the text (with the reach of a tag past `to`) so that the search stops there.
  const part = from === 0 && to >= text.length ? text : text.slice(from, Math.min(text.length, to + PHP_TAG_REACH));
  PHP_TAG.lastIndex = 0;
  for (let match = PHP_TAG.exec(part); match && from + match.index < to; match = PHP_TAG.exec(part)) {
    into.push({ start: from + match.index, end: from + match.index + match[0].length, className: "embedded-php-tag" });
  }
}

function hasPhpTags(language: string | null): boolean {
  return language === "php" || language === "xml" || language === "astro";
}

function allPhpTags(text: string, language: string | null): Decoration[] {
  const result: Decoration[] = [];
  if (hasPhpTags(language)) phpTags(text, 0, text.length, result);
  return result;
}

/// The first of ordered, non-overlapping ranges that ends after `offset`.
function firstEndingAfter(ranges: readonly Range[], offset: number): number {
  let low = 0;
  let high = ranges.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (ranges[mid].end <= offset) low = mid + 1;
    else high = mid;
  }
  return low;
}

/// The syntax boundaries laid over the rows that touch from..to: the PHP
/// tags, then the comments. Made for the range asked, so a key that redraws
/// one row does not make one for every comment of the document.
export function syntaxBoundaries(scan: SyntaxScan, from = 0, to = Infinity): Decoration[] {
  const result: Decoration[] = [];
  const tags = scan.phpTags;
  for (let i = firstEndingAfter(tags, from); i < tags.length && tags[i].start < to; i++) result.push(tags[i]);
  const comments = scan.commentRanges;
  for (let i = firstEndingAfter(comments, from); i < comments.length && comments[i].start < to; i++) {
    result.push({ start: comments[i].start, end: comments[i].end, className: "multiline-comment" });
  }
  return result;
}

/// The PHP tags of the new text, found again only near the change.
function phpTagsAfterEdit(old: Decoration[], after: string, change: TextChange, language: string | null): Decoration[] {
  const result: Decoration[] = [];
  if (hasPhpTags(language)) {
    const delta = change.insertedText.length - change.removedText.length;
    const from = Math.max(0, change.beforeStart - PHP_TAG_REACH);
    const to = change.nextEnd + PHP_TAG_REACH;
    let resume = from;
    for (const tag of old) {
      if (tag.start >= from) break;
      result.push(tag);
      resume = Math.max(resume, tag.end);
    }
    phpTags(after, resume, to, result);
    for (const tag of old) {
      if (tag.start >= to - delta) result.push({ start: tag.start + delta, end: tag.end + delta, className: tag.className });
    }
  }
  return result;
}

function bracketScan(text: string, language: string | null, scanned: Pick<TemplateScan, "comments" | "regexes">): BracketScan {
  const marks: BracketMark[] = [{ offset: 0, state: null }];
  return runBrackets(text, language, mergedSkip(scanned.comments, scanned.regexes), 0, null, new RowWatch(0, marks, null));
}

function build(text: string, language: string | null, scanned: TemplateScan): SyntaxScan {
  const brackets = scanned.marks ? bracketScan(text, language, scanned) : undefined;
  return {
    text,
    language,
    commentRanges: scanned.comments,
    regexes: scanned.regexes,
    phpBlocks: scanned.phpBlocks,
    scriptContents: scanned.scriptContents,
    template: scanned.template === true,
    unmatchedRanges: brackets ? unmatchedOf(brackets) : findUnmatched(text, language, mergedSkip(scanned.comments, scanned.regexes)),
    phpTags: allPhpTags(text, language),
    marks: scanned.marks,
    brackets,
  };
}

/// The scan of the new text after an edit that may change its structure,
/// scanned again only around the change; null when it must be made afresh.
export function syntaxScanAfterEdit(old: SyntaxScan, after: string, change: TextChange): SyntaxScan | null {
  const language = old.language;
  if (!old.brackets) return null;
  const scanned = { comments: old.commentRanges, regexes: old.regexes, phpBlocks: old.phpBlocks, scriptContents: old.scriptContents, marks: old.marks };
  const comments = rescanText(scanned, after, change, language);
  if (!comments) return null;
  const skip = mergedSkip(comments.scan.comments, comments.scan.regexes);
  const brackets = rescanBrackets(old.brackets, after, change, language, skip, comments.from, comments.stoppedAt);
  return {
    text: after,
    language,
    commentRanges: comments.scan.comments,
    regexes: comments.scan.regexes,
    phpBlocks: comments.scan.phpBlocks,
    scriptContents: comments.scan.scriptContents,
    template: false,
    unmatchedRanges: unmatchedOf(brackets),
    phpTags: phpTagsAfterEdit(old.phpTags, after, change, language),
    marks: comments.scan.marks,
    brackets,
  };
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
/// comment ranges of the old text, `afterRanges` of the new).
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
export function unmatchedRowsIfStructural(text: string, change: TextChange | null, unmatched: Range[]): number[] {
  if (!change) return [];
  if (!/[()[\]{}"'`\\（）［］｛｝]/.test(change.removedText + change.insertedText)) return [];
  const rows = new Set<number>();
  for (const range of unmatched) rows.add(rowOfOffset(text, range.start));
  return [...rows];
}


export function isInComment(scan: SyntaxScan, offset: number): boolean {
  return rangesContain(scan.commentRanges, offset);
}

const RECENT_SCANS = 3;

/// The kept scan of one document: reused while the text and language are the
/// same, and carried across edits by scanning again around the change (or,
/// for languages without marks, by shifting where an edit cannot change structure).
export class SyntaxScanCache {
  private cache: SyntaxScan | null = null;
  /// The scans of the documents shown last before this one (a switch back to a tab finds its scan).
  private recent: SyntaxScan[] = [];

  /// The scan of a text, from the cache when it is for the same text and language.
  scan(text: string, language: string | null): SyntaxScan {
    if (this.cache && this.cache.text === text && this.cache.language === language) return this.cache;
    const kept = this.recent.findIndex((scan) => scan.text === text && scan.language === language);
    const found = kept >= 0 ? this.recent.splice(kept, 1)[0] : syntaxScan(text, language);
    if (this.cache) this.recent.unshift(this.cache);
    this.recent.length = Math.min(this.recent.length, RECENT_SCANS);
    this.cache = found;
    return found;
  }

  drop(): void {
    this.cache = null;
    this.recent = [];
  }

  /// Keeps the cached scan valid across an edit, or drops it (rebuilt on next use).
  update(before: string, after: string, change: TextChange | null, language: string | null): void {
    if (!change || !this.cache || this.cache.text !== before || this.cache.language !== language) {
      this.cache = null;
      return;
    }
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
      ranges.map((r) => (r.start >= change.beforeEnd ? { start: r.start + delta, end: r.end + delta } : r.end <= change.beforeStart ? r : { start: r.start, end: r.end + delta }));
    this.cache = {
      text: after,
      language,
      commentRanges: comments,
      regexes: shiftPlain(this.cache.regexes),
      phpBlocks: shiftPlain(this.cache.phpBlocks),
      scriptContents: shiftPlain(this.cache.scriptContents),
      template: this.cache.template,
      unmatchedRanges: this.cache.unmatchedRanges.map((r) => (r.start >= change.beforeEnd ? { start: r.start + delta, end: r.end + delta } : r)),
      phpTags: allPhpTags(after, language),
    };
  }

  /// Rescans when a row starting with a comment token is not (or only partly)
  /// covered by the cached comments; true when the cache was replaced.
  rescanForRow(text: string, language: string | null, rowStart: number, rowEnd: number): boolean {
    const scan = this.scan(text, language);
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
      this.cache = fresh;
      return true;
    }
    return false;
  }
}
