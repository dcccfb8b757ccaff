/// Comment scanning over whole texts: comments of every scanning language
/// (block comments over many rows, nesting where the language nests them),
/// regular-expression literals of JavaScript, and templates (PHP blocks,
/// HTML comments, script and style contents). A scan leaves marks at row
/// starts on its way, from which a scan after an edit starts again, and it
/// stops where it finds the old scan's mark in the same state.
import type { Range } from "./rows.ts";
import type { TextChange } from "./text-change.ts";
import { commentSyntax, hasRegexLiterals, type CommentSyntax } from "./language.ts";
import { firstStartingAt, movedRange, ShiftedList } from "./shifted-list.ts";
import { firstReached } from "./sorted-search.ts";

export interface ScanResult {
  comments: Range[];
  regexes: Range[];
}

/// What the comment scan carries between tokens: whether a "/" may start a
/// regular expression, whether each open parenthesis follows a condition
/// keyword, and the last word.
export interface CommentState {
  regexAllowed: boolean;
  parens: boolean[];
  lastWord: string;
}

/// A row start a scan reached between tokens, with its state there: a scan
/// of the text from it in that state finds what the whole scan finds there.
export interface Mark<S> {
  offset: number;
  state: S;
}

/// A comment scan's mark (no state for a template, whose scan carries nothing between tokens).
export type ScanMark = Mark<CommentState | null>;

/// The least distance between two marks, in characters.
export const MARK_GAP = 2048;
/// How far past its position a step of a scan may read before moving on:
/// a mark this far before an edit saw nothing of it.
export const SCAN_LOOKAHEAD = 64;

/// Where a scan that starts again after an edit may stop: at a row start
/// from `from` on where `at` answers true (the old scan's mark, same state).
export interface ScanStop<S> {
  from: number;
  at(offset: number, state: S): boolean;
}

/// What a scan does at the row starts it reaches: leaves marks, and stops.
export class RowWatch<S> {
  /// Where the scan stopped, or -1.
  stoppedAt = -1;
  private lastMark: number;

  /// `marks` gets the marks the scan leaves (none are left when it is null).
  /// A scan of a part of the text that starts at `base` reaches its row
  /// starts at offsets in that part; the marks and the stop are the text's.
  constructor(private readonly from: number, readonly marks: Mark<S>[] | null, private readonly stop: ScanStop<S> | null, private readonly base = 0) {
    this.lastMark = from;
  }

  /// Whether it has anything to do.
  get watching(): boolean {
    return this.marks !== null || this.stop !== null;
  }

  /// At row start `offset` in `state` (kept as `keep` makes it): true when the scan stops there.
  reached(at: number, state: S, keep: (state: S) => S): boolean {
    const offset = at + this.base;
    if (offset <= this.from) return false;
    if (this.stop && offset >= this.stop.from && this.stop.at(offset, state)) {
      this.stoppedAt = offset;
      return true;
    }
    if (this.marks && offset - this.lastMark >= MARK_GAP) {
      this.marks.push({ offset, state: keep(state) });
      this.lastMark = offset;
    }
    return false;
  }
}

const sameValue = <S>(state: S): S => state;
const copyState = (state: CommentState | null): CommentState | null => state && { ...state, parens: state.parens.slice() };

interface ScanRun extends ScanResult {
  /// Where the scan stopped (at a stop), or -1 when it reached its end.
  stoppedAt: number;
}

const freshState = (): CommentState => ({ regexAllowed: true, parens: [], lastWord: "" });

const REGEX_KEYWORDS = new Set([
  "return", "throw", "case", "delete", "void", "typeof", "new", "in", "of", "yield", "await", "else", "do", "instanceof",
]);
const CONDITION_KEYWORDS = new Set(["if", "while", "for", "with", "switch", "catch"]);

function isWordCode(code: number): boolean {
  return (
    (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || code === 95 || code === 36 || code > 127
  );
}

function isEscaped(text: string, index: number): boolean {
  let slashes = 0;
  for (let i = index - 1; i >= 0 && text.charCodeAt(i) === 92; i--) slashes++;
  return slashes % 2 === 1;
}

function atRowStart(text: string, index: number): boolean {
  return index === 0 || text.charCodeAt(index - 1) === 10;
}

function rowEnd(text: string, index: number, limit: number): number {
  const lf = text.indexOf("\n", index);
  return lf === -1 || lf > limit ? limit : lf;
}

/// The end of a whole-row comment form that starts at `index` (a row start), or -1.
function rowFormEnd(text: string, index: number, language: string | null, limit: number): number {
  if (language !== "ruby" && language !== "perl" && language !== "dos" && language !== "vbnet") return -1;
  let at = index;
  while (at < limit && (text[at] === " " || text[at] === "\t")) at++;
  if (language === "dos" || language === "vbnet") {
    let word = at;
    if (language === "dos" && text[word] === "@") word++;
    if (text.slice(word, word + 3).toLowerCase() === "rem") {
      const after = text[word + 3];
      if (after === undefined || after === " " || after === "\t" || after === "\n" || word + 3 >= limit) return rowEnd(text, index, limit);
    }
    return -1;
  }
  const opens = language === "ruby" ? /^=begin\b/ : /^=(pod|head\d*|begin)\b/;
  const closes = language === "ruby" ? /^=end\b/ : /^=(cut|end)\b/;
  if (!opens.test(text.slice(at, at + 12))) return -1;
  let row = rowEnd(text, index, limit);
  while (row < limit) {
    const next = row + 1;
    const nextEnd = rowEnd(text, next, limit);
    if (closes.test(text.slice(next, next + 6))) return nextEnd;
    row = nextEnd;
  }
  return limit;
}

/// Scans `text` between `from` and `to` with a language's comment syntax.
export function scanComments(
  text: string,
  language: string | null,
  from = 0,
  to = text.length,
  syntax: CommentSyntax = commentSyntax(language),
  regexLiterals = hasRegexLiterals(language),
): ScanResult {
  const run = runComments(text, language, from, to, syntax, regexLiterals, freshState(), null);
  return { comments: mergeRanges(run.comments), regexes: run.regexes };
}

/// The comment scan from `from` in a state, leaving marks in `marks` and
/// stopping at `stop`; its comments are in order but not yet merged.
function runComments(
  text: string,
  language: string | null,
  from: number,
  to: number,
  syntax: CommentSyntax,
  regexLiterals: boolean,
  start: CommentState,
  watch: RowWatch<CommentState | null> | null,
): ScanRun {
  const comments: Range[] = [];
  const regexes: Range[] = [];
  const { line, blocks } = syntax;
  const quotes = language !== "markdown" && language !== "plaintext";
  const lineQuote = line.some((t) => t === "'");
  // Regex context: whether a "/" here may start a literal.
  let regexAllowed = start.regexAllowed;
  const parenIsCondition: boolean[] = start.parens.slice();
  let lastWord = start.lastWord;
  const watching = watch !== null && watch.watching;
  const hasForms = language === "ruby" || language === "perl" || language === "dos" || language === "vbnet";
  // The first characters of the comment tokens: elsewhere no token is tried.
  const tokenStarts = new Set<number>();
  for (const pair of blocks) tokenStarts.add(pair.open.charCodeAt(0));
  for (const token of line) tokenStarts.add(token.charCodeAt(0));
  let i = from;
  while (i < to) {
    if (watching && text.charCodeAt(i - 1) === 10 && watch.reached(i, { regexAllowed, parens: parenIsCondition, lastWord }, copyState)) break;
    const code = text.charCodeAt(i);
    if (hasForms && atRowStart(text, i)) {
      const end = rowFormEnd(text, i, language, to);
      if (end >= 0) {
        comments.push({ start: i, end });
        i = end;
        continue;
      }
    }
    // Block openers first, then line tokens.
    let matched = false;
    if (tokenStarts.has(code)) for (const pair of blocks) {
      if (text.startsWith(pair.open, i)) {
        const start = i;
        let depth = 1;
        let at = i + pair.open.length;
        let end = to;
        while (at < to) {
          if (text.startsWith(pair.close, at)) {
            depth--;
            at += pair.close.length;
            if (!pair.nested || depth === 0) {
              end = at;
              break;
            }
          } else if (pair.nested && text.startsWith(pair.open, at)) {
            depth++;
            at += pair.open.length;
          } else at++;
        }
        if (at >= to) end = Math.min(to, Math.max(at, end));
        comments.push({ start, end });
        i = end;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (tokenStarts.has(code)) for (const token of line) {
      if (text.startsWith(token, i)) {
        const end = rowEnd(text, i, to);
        comments.push({ start: i, end });
        i = end;
        matched = true;
        break;
      }
    }
    if (matched) continue;
    if (quotes && (code === 34 || code === 39 || code === 96) && !(lineQuote && code === 39)) {
      let at = i + 1;
      while (at < to && !(text.charCodeAt(at) === code && !isEscaped(text, at))) at++;
      i = Math.min(to, at + 1);
      regexAllowed = false;
      lastWord = "";
      continue;
    }
    if (regexLiterals && code === 47) {
      if (regexAllowed) {
        const end = regexEnd(text, i, to);
        if (end > 0) {
          regexes.push({ start: i, end });
          i = end;
          regexAllowed = false;
          lastWord = "";
          continue;
        }
      }
      i++;
      regexAllowed = true;
      lastWord = "";
      continue;
    }
    if (regexLiterals) {
      if (isWordCode(code)) {
        let end = i + 1;
        while (end < to && isWordCode(text.charCodeAt(end))) end++;
        lastWord = text.slice(i, end);
        regexAllowed = REGEX_KEYWORDS.has(lastWord);
        i = end;
        continue;
      }
      if (code === 32 || code === 9 || code === 10 || code === 13) {
        i++;
        continue;
      }
      if ((code === 43 || code === 45) && text.charCodeAt(i + 1) === code) {
        i += 2;
        regexAllowed = false;
        lastWord = "";
        continue;
      }
      if (code === 40) parenIsCondition.push(CONDITION_KEYWORDS.has(lastWord));
      if (code === 41) regexAllowed = parenIsCondition.pop() === true;
      else regexAllowed = code !== 93 && code !== 46;
      lastWord = "";
    }
    i++;
  }
  return { comments, regexes, stoppedAt: watch?.stoppedAt ?? -1 };
}

/// The end of a regular-expression literal starting at `start`, or -1 when
/// the row ends first (then it was a division).
function regexEnd(text: string, start: number, to: number): number {
  let inClass = false;
  let at = start + 1;
  while (at < to) {
    const code = text.charCodeAt(at);
    if (code === 10 || code === 13) return -1;
    if (code === 92) {
      at += 2;
      continue;
    }
    if (code === 91) inClass = true;
    else if (code === 93) inClass = false;
    else if (code === 47 && !inClass) {
      at++;
      while (at < to && /[a-z]/i.test(text[at])) at++;
      return at;
    }
    at++;
  }
  return -1;
}

/// Sorts ranges and joins those that overlap or touch.
export function mergeRanges(ranges: Range[]): Range[] {
  if (ranges.length < 2) return ranges.slice();
  const sorted = ranges.slice().sort((a, b) => a.start - b.start || a.end - b.end);
  const merged: Range[] = [{ ...sorted[0] }];
  for (let k = 1; k < sorted.length; k++) {
    const last = merged[merged.length - 1];
    const range = sorted[k];
    if (range.start <= last.end) last.end = Math.max(last.end, range.end);
    else merged.push({ ...range });
  }
  return merged;
}

// --- Templates -------------------------------------------------------------

export interface TemplateScan {
  comments: Range[];
  regexes: Range[];
  phpBlocks: Range[];
  scriptContents: Range[];
  /// A PHP text holding HTML (coloured as a template).
  template?: boolean;
  /// Where a scan after an edit may start again (see `rescanText`).
  marks?: ScanMark[];
}

function inRanges(ranges: Range[], offset: number): boolean {
  const i = firstReached(0, ranges.length, (k) => ranges[k].end > offset);
  return i < ranges.length && ranges[i].start <= offset;
}

function phpOpenerAt(text: string, index: number): number {
  if (text.startsWith("<?=", index)) return 3;
  if (text.slice(index, index + 5).toLowerCase() === "<?php" && !/[\w]/.test(text[index + 5] ?? "")) return 5;
  return 0;
}

const TAG_START = /^<\/?[a-zA-Z][\w:.-]*/;

/// Whether a PHP text is a template: it holds a PHP opener, an HTML tag,
/// an HTML comment or a doctype outside its PHP comments.
export function isPhpTemplate(text: string, phpComments: Range[]): boolean {
  const pattern = /<\?php|<\?=|<!--|<!doctype|<\/?[a-zA-Z][\w:.-]*[\s>/]/gi;
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    if (!inRanges(phpComments, match.index)) return true;
  }
  return false;
}

/// The PHP-aware template pass (also used for HTML with `withPhp` false for astro).
export function scanTemplate(text: string, withPhp: boolean, knownComments: Range[] = []): TemplateScan {
  const run = runTemplate(text, withPhp, knownComments, 0, null);
  return { comments: mergeRanges(run.comments.concat(knownComments)), regexes: run.regexes, phpBlocks: run.phpBlocks, scriptContents: run.scriptContents };
}

interface TemplateRun extends ScanRun {
  phpBlocks: Range[];
  scriptContents: Range[];
}

/// The template scan from `from` (a place it reached between tokens),
/// leaving marks and stopping as `runComments` does.
function runTemplate(text: string, withPhp: boolean, knownComments: Range[], from: number, watch: RowWatch<CommentState | null> | null): TemplateRun {
  const comments: Range[] = [];
  const regexes: Range[] = [];
  const phpBlocks: Range[] = [];
  const scriptContents: Range[] = [];
  const length = text.length;
  const watching = watch !== null && watch.watching;
  let i = from;
  let known = 0;
  while (i < length) {
    if (watching && text.charCodeAt(i - 1) === 10 && watch.reached(i, null, sameValue)) break;
    while (known < knownComments.length && knownComments[known].end <= i) known++;
    if (known < knownComments.length && knownComments[known].start <= i) {
      i = knownComments[known].end;
      continue;
    }
    const ch = text[i];
    if (ch !== "<") {
      i++;
      continue;
    }
    const opener = withPhp ? phpOpenerAt(text, i) : 0;
    if (opener) {
      const end = scanPhpBlock(text, i, opener, comments);
      phpBlocks.push({ start: i, end });
      i = end;
      continue;
    }
    if (text.startsWith("<!--", i)) {
      const close = text.indexOf("-->", i + 4);
      const end = close === -1 ? length : close + 3;
      comments.push({ start: i, end });
      i = end;
      continue;
    }
    const tag = TAG_START.exec(text.slice(i, i + 64));
    if (!tag) {
      i++;
      continue;
    }
    // Walk the tag with its quoted attribute values (PHP blocks may sit inside).
    const tagStart = i;
    let at = i + tag[0].length;
    while (at < length && text[at] !== ">") {
      const c = text[at];
      const inner = withPhp && c === "<" ? phpOpenerAt(text, at) : 0;
      if (inner) {
        const end = scanPhpBlock(text, at, inner, comments);
        phpBlocks.push({ start: at, end });
        at = end;
        continue;
      }
      if (c === '"' || c === "'") {
        const close = text.indexOf(c, at + 1);
        at = close === -1 ? length : close + 1;
        continue;
      }
      at++;
    }
    const tagEnd = Math.min(length, at + 1);
    const name = tag[0].slice(1).toLowerCase();
    i = tagEnd;
    if (name === "script" || name === "style") {
      const closeTag = new RegExp(`<\\/\\s*${name}\\s*>`, "ig");
      closeTag.lastIndex = tagEnd;
      const close = closeTag.exec(text);
      const contentEnd = close ? close.index : length;
      const attributes = text.slice(tagStart, tagEnd);
      if (name === "script") {
        scriptContents.push({ start: tagEnd, end: contentEnd });
        const inner = scanComments(text, "javascript", tagEnd, contentEnd);
        comments.push(...inner.comments);
        regexes.push(...inner.regexes);
      } else {
        const lang = /\blang\s*=\s*["']?(less|sass|scss|styl|stylus)\b/i.test(attributes);
        const syntax: CommentSyntax = { line: lang ? ["//"] : [], blocks: [{ open: "/*", close: "*/", nested: false }] };
        comments.push(...scanComments(text, "css", tagEnd, contentEnd, syntax, false).comments);
      }
      i = contentEnd;
    }
  }
  return { comments, regexes, phpBlocks, scriptContents, stoppedAt: watch?.stoppedAt ?? -1 };
}

/// Walks one PHP block from its opener to after "?>" (or the end), collecting its comments.
function scanPhpBlock(text: string, start: number, openerLength: number, comments: Range[]): number {
  const length = text.length;
  let at = start + openerLength;
  while (at < length) {
    const c = text[at];
    if (c === "?" && text[at + 1] === ">") return at + 2;
    if (c === '"' || c === "'" || c === "`") {
      let end = at + 1;
      while (end < length && !(text[end] === c && !isEscaped(text, end))) end++;
      at = end + 1;
      continue;
    }
    if (c === "/" && text[at + 1] === "*") {
      const close = text.indexOf("*/", at + 2);
      const end = close === -1 ? length : close + 2;
      comments.push({ start: at, end });
      at = end;
      continue;
    }
    if ((c === "/" && text[at + 1] === "/") || c === "#") {
      const lf = text.indexOf("\n", at);
      const tag = text.indexOf("?>", at);
      let end = lf === -1 ? length : lf;
      if (tag !== -1 && tag < end) end = tag;
      comments.push({ start: at, end });
      at = end;
      continue;
    }
    at++;
  }
  return length;
}

/// Comments of an astro file: the front matter as TypeScript, the rest as HTML.
function scanAstro(text: string): TemplateScan {
  let bodyStart = 0;
  const comments: Range[] = [];
  const regexes: Range[] = [];
  const bom = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  if (text.startsWith("---", bom) && (text[bom + 3] === "\n" || text[bom + 3] === "\r" || bom + 3 === text.length)) {
    const close = /\n---[ \t]*(\r?\n|$)/g;
    close.lastIndex = bom + 3;
    const found = close.exec(text);
    const end = found ? found.index : text.length;
    const inner = scanComments(text, "typescript", bom + 3, end);
    comments.push(...inner.comments);
    regexes.push(...inner.regexes);
    bodyStart = found ? found.index + found[0].length : text.length;
  }
  const rest = scanTemplate(text.slice(0, bodyStart).replace(/[^\n]/g, " ") + text.slice(bodyStart), false);
  return {
    comments: mergeRanges(comments.concat(rest.comments)),
    regexes: regexes.concat(rest.regexes),
    phpBlocks: [],
    scriptContents: rest.scriptContents,
  };
}

/// Whether a language's scan can start again from its marks after an edit.
function resumable(language: string | null): boolean {
  return language !== "php" && language !== "astro";
}

/// Everything the scanners find in a text for a scanning language, with the
/// marks a later scan of an edit starts from (none where it cannot).
export function scanText(text: string, language: string | null): TemplateScan {
  if (resumable(language)) {
    const marks: ScanMark[] = [{ offset: 0, state: language === "xml" ? null : freshState() }];
    if (language === "xml") {
      const run = runTemplate(text, true, [], 0, new RowWatch(0, marks, null));
      return { comments: mergeRanges(run.comments), regexes: run.regexes, phpBlocks: run.phpBlocks, scriptContents: run.scriptContents, marks };
    }
    const run = runComments(text, language, 0, text.length, commentSyntax(language), hasRegexLiterals(language), freshState(), new RowWatch(0, marks, null));
    return { comments: mergeRanges(run.comments), regexes: run.regexes, phpBlocks: [], scriptContents: [], marks };
  }
  if (language === "php") {
    const php = scanComments(text, "php");
    if (!isPhpTemplate(text, php.comments)) return { comments: php.comments, regexes: [], phpBlocks: [], scriptContents: [] };
    return { ...scanTemplate(text, true), template: true };
  }
  if (language === "xml") return scanTemplate(text, true);
  if (language === "astro") return scanAstro(text);
  const result = scanComments(text, language);
  return { comments: result.comments, regexes: result.regexes, phpBlocks: [], scriptContents: [] };
}

function sameState(a: CommentState | null, b: CommentState | null): boolean {
  if (a === null || b === null) return a === b;
  if (a.regexAllowed !== b.regexAllowed || a.lastWord !== b.lastWord || a.parens.length !== b.parens.length) return false;
  for (let k = 0; k < a.parens.length; k++) if (a.parens[k] !== b.parens[k]) return false;
  return true;
}

/// The ranges and marks of a scan as they are kept across edits (see `ShiftedList`).
export interface KeptTemplateScan {
  comments: ShiftedList<Range>;
  regexes: ShiftedList<Range>;
  phpBlocks: ShiftedList<Range>;
  scriptContents: ShiftedList<Range>;
  marks: ShiftedList<ScanMark>;
}

const movedMark = <S>(mark: Mark<S>, delta: number): Mark<S> => ({ offset: mark.offset + delta, state: mark.state });

/// A fresh scan's ranges and marks in the form kept across edits (null without marks).
export function keptScan(scan: TemplateScan): KeptTemplateScan | null {
  if (!scan.marks) return null;
  return {
    comments: ShiftedList.of(scan.comments, movedRange),
    regexes: ShiftedList.of(scan.regexes, movedRange),
    phpBlocks: ShiftedList.of(scan.phpBlocks, movedRange),
    scriptContents: ShiftedList.of(scan.scriptContents, movedRange),
    marks: ShiftedList.of(scan.marks, movedMark),
  };
}

/// The index of the last mark at or before `offset` (-1 when none).
export function markIndexBefore<M extends { offset: number }>(marks: ShiftedList<M>, offset: number): number {
  return marks.search((mark) => mark.offset > offset) - 1;
}

/// Where a scan after an edit started again and stopped (in the new text),
/// or null when it reached the end.
export interface Rescan {
  scan: KeptTemplateScan;
  from: number;
  stoppedAt: number | null;
}

/// A stop at the old scan's marks after a change (those after index `start`,
/// where the scan starts again): true at a row start of the new text where
/// such a mark (moved by the change) is, in the state `same` finds equal.
export function stopAtOldMarks<S, M extends Mark<S>>(marks: ShiftedList<M>, start: number, change: TextChange, from: number, same: (mark: M, state: S) => boolean): ScanStop<S> {
  const delta = change.insertedText.length - change.removedText.length;
  let next = Math.max(start + 1, marks.search((mark) => mark.offset >= change.beforeEnd));
  return {
    from,
    at(offset, state) {
      const old = offset - delta;
      while (next < marks.length && marks.at(next).offset < old) next++;
      if (next >= marks.length) return false;
      const mark = marks.at(next);
      return mark.offset === old && same(mark, state);
    },
  };
}

/// `list` with the items of `found` in place of those from index `a` (the
/// first starting at `from`) to the first starting at the old offset where
/// the scan stopped (or the end), the later ones moved by `delta`.
function joined(list: ShiftedList<Range>, from: number, found: Range[], oldFrom: number, delta: number): ShiftedList<Range> {
  const a = firstStartingAt(list, from);
  const b = oldFrom === Infinity ? list.length : firstStartingAt(list, oldFrom);
  return list.spliced(a, b, found, delta);
}

/// The same for comments, which are kept merged: the new ones are merged
/// with each other and with the kept ones they meet.
function joinedComments(list: ShiftedList<Range>, from: number, found: Range[], oldFrom: number, delta: number): ShiftedList<Range> {
  let a = firstStartingAt(list, from);
  let b = oldFrom === Infinity ? list.length : firstStartingAt(list, oldFrom);
  const middle: Range[] = [];
  const add = (range: Range) => {
    const last = middle[middle.length - 1];
    if (last && range.start <= last.end) middle[middle.length - 1] = { start: last.start, end: Math.max(last.end, range.end) };
    else middle.push(range);
  };
  if (a > 0) add(list.at(--a));
  for (const range of mergeRanges(found)) add(range);
  while (b < list.length) {
    const range = movedRange(list.at(b), delta);
    if (middle.length === 0 || range.start > middle[middle.length - 1].end) break;
    add(range);
    b++;
  }
  return list.spliced(a, b, middle, delta);
}

/// Where the comment scan after an edit starts again: at the last mark far
/// enough before the change (the index of that mark and its offset).
export function rescanStart(marks: ShiftedList<ScanMark>, change: TextChange): { index: number; offset: number } {
  const index = Math.max(0, markIndexBefore(marks, change.beforeStart - SCAN_LOOKAHEAD));
  return { index, offset: marks.at(index).offset };
}

/// A part of a text: `text` is what stands from offset `start` on.
export interface TextPart {
  text: string;
  start: number;
}

const movedBy = (ranges: Range[], delta: number) => (delta === 0 ? ranges : ranges.map((range) => movedRange(range, delta)));

/// The scan of `after` from the kept scan of `before` and the change between
/// them: scanned again only from a mark before the change to where the new
/// scan meets an old mark in the same state. Null when the language's scan
/// cannot start again from its marks. With `part`, only that part of `after`
/// is read (from the start mark on): a scan that runs to the part's end has
/// not found its stop, and its result is not the text's.
export function rescanText(old: KeptTemplateScan, after: string, change: TextChange, language: string | null, part?: TextPart): Rescan | null {
  const marks = old.marks;
  if (marks.length === 0 || !resumable(language)) return null;
  const delta = change.insertedText.length - change.removedText.length;
  const k = rescanStart(marks, change).index;
  const start = marks.at(k);
  const stop = stopAtOldMarks<CommentState | null, ScanMark>(marks, k, change, change.nextEnd, (mark, state) => sameState(mark.state, state));
  const found: ScanMark[] = [];
  const text = part ? part.text : after;
  const base = part ? part.start : 0;
  const watch = new RowWatch(start.offset, found, stop, base);
  const from = start.offset - base;
  const run: TemplateRun = language === "xml"
    ? runTemplate(text, true, [], from, watch)
    : { ...runComments(text, language, from, text.length, commentSyntax(language), hasRegexLiterals(language), start.state ?? freshState(), watch), phpBlocks: [], scriptContents: [] };
  if (base !== 0) {
    run.comments = movedBy(run.comments, base);
    run.regexes = movedBy(run.regexes, base);
    run.phpBlocks = movedBy(run.phpBlocks, base);
    run.scriptContents = movedBy(run.scriptContents, base);
  }
  const stoppedAt = run.stoppedAt >= 0 ? run.stoppedAt : null;
  const oldFrom = stoppedAt === null ? Infinity : stoppedAt - delta;
  const laterMarks = stoppedAt === null ? marks.length : marks.search((mark) => mark.offset >= oldFrom);
  return {
    scan: {
      comments: joinedComments(old.comments, start.offset, run.comments, oldFrom, delta),
      regexes: joined(old.regexes, start.offset, run.regexes, oldFrom, delta),
      phpBlocks: joined(old.phpBlocks, start.offset, run.phpBlocks, oldFrom, delta),
      scriptContents: joined(old.scriptContents, start.offset, run.scriptContents, oldFrom, delta),
      marks: marks.spliced(k + 1, laterMarks, found, delta),
    },
    from: start.offset,
    stoppedAt,
  };
}
