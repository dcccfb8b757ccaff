/// The scan of a document: comment ranges, unmatched
/// brackets and quotes, and the syntax boundaries laid over the rows; kept
/// valid across edits by shifting where an edit cannot change structure.
import type { Range } from "./rows.ts";
import { rowOfOffset } from "./rows.ts";
import { commentTokens, hasRegexLiterals, lineCommentTokens } from "./language.ts";
import { rangesContain, scanText, type TemplateScan } from "./comment-scan.ts";
import type { TextChange } from "./text-change.ts";
import type { Decoration } from "./decorations.ts";

export interface SyntaxScan {
  text: string;
  language: string | null;
  commentRanges: Range[];
  unmatchedRanges: Range[];
  syntaxBoundaries: Decoration[];
  regexes: Range[];
  phpBlocks: Range[];
  scriptContents: Range[];
  template: boolean;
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
  const quotes = language !== null && language !== "plaintext" && language !== "markdown";
  const unmatched: Range[] = [];
  const stack: { offset: number; bracket: string }[] = [];
  let skipIndex = 0;
  let i = 0;
  const length = text.length;
  while (i < length) {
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
        unmatched.push({ start: i, end: i + 1 });
        break;
      }
      i = at + 1;
      continue;
    }
    if (ch === "(" || ch === "[" || ch === "{") stack.push({ offset: i, bracket: ch });
    else if (ch === ")" || ch === "]" || ch === "}") {
      const top = stack[stack.length - 1];
      if (top && top.bracket === MATCH[ch]) stack.pop();
      else unmatched.push({ start: i, end: i + 1 });
    }
    i++;
  }
  for (const open of stack) unmatched.push({ start: open.offset, end: open.offset + 1 });
  return unmatched.sort((a, b) => a.start - b.start);
}

function mergedSkip(comments: Range[], regexes: Range[]): Range[] {
  if (regexes.length === 0) return comments;
  return comments.concat(regexes).sort((a, b) => a.start - b.start);
}

function boundaries(text: string, language: string | null, comments: Range[]): Decoration[] {
  const result: Decoration[] = [];
  if (language === "php" || language === "xml" || language === "astro") {
    const pattern = /<\?php(?![\w])|<\?=|\?>/gi;
    for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
      result.push({ start: match.index, end: match.index + match[0].length, className: "embedded-php-tag" });
    }
  }
  for (const range of comments) result.push({ start: range.start, end: range.end, className: "multiline-comment" });
  return result;
}

function build(text: string, language: string | null, scanned: TemplateScan): SyntaxScan {
  return {
    text,
    language,
    commentRanges: scanned.comments,
    regexes: scanned.regexes,
    phpBlocks: scanned.phpBlocks,
    scriptContents: scanned.scriptContents,
    template: scanned.template === true,
    unmatchedRanges: findUnmatched(text, language, mergedSkip(scanned.comments, scanned.regexes)),
    syntaxBoundaries: boundaries(text, language, scanned.comments),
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

/// The kept scan of one document: reused while the text and language are the
/// same, and carried across edits that cannot change its structure.
export class SyntaxScanCache {
  private cache: SyntaxScan | null = null;

  /// The scan of a text, from the cache when it is for the same text and language.
  scan(text: string, language: string | null): SyntaxScan {
    if (this.cache && this.cache.text === text && this.cache.language === language) return this.cache;
    this.cache = syntaxScan(text, language);
    return this.cache;
  }

  drop(): void {
    this.cache = null;
  }

  /// Keeps the cached scan valid across an edit, or drops it (rebuilt on next use).
  update(before: string, after: string, change: TextChange | null, language: string | null): void {
    if (!change || !this.cache || this.cache.text !== before || this.cache.language !== language) {
      this.cache = null;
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
      syntaxBoundaries: [],
    };
    this.cache.syntaxBoundaries = boundaries(after, language, comments);
  }

  /// Rescans when a row starting with a comment token is not (or only partly)
  /// covered by the cached comments; true when the cache was replaced.
  rescanForRow(text: string, language: string | null, rowStart: number, rowEnd: number): boolean {
    const scan = this.scan(text, language);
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
