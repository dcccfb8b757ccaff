/// Syntax-check results: which server diagnostics count as syntax errors,
/// where they lie in the text, the page's own PHP and CSS checks, and the
/// status count.
import { extensionOf } from "../editor/language.ts";
import { rowIndex, rowOfOffset } from "../editor/rows.ts";
import { languageToolForPath, type LanguageToolId } from "./tools.ts";

/// One element of the `lsp_diagnostics` reply.
export interface Diagnostic {
  startLine: number;
  startCharacter: number;
  endLine: number;
  endCharacter: number;
  severity: number | null;
  code: string | null;
  message: string;
  source: string | null;
}

export interface DiagnosticRange {
  start: number;
  end: number;
  className: string;
  severity: number | null;
  message: string;
  source: string | null;
}

/// Texts longer than this (UTF-16 code units) are never checked.
export const SYNTAX_CHECK_LIMIT = 512 * 1024;

const ERROR_CLASS = "lsp-diagnostic lsp-diagnostic-error";

/// The reply's elements that have the record's shape; anything else is skipped.
export function parseDiagnostics(reply: unknown): Diagnostic[] {
  if (!Array.isArray(reply)) throw new Error("The diagnostics reply is not a list.");
  const list: Diagnostic[] = [];
  const isCount = (value: unknown) => typeof value === "number" && Number.isInteger(value) && value >= 0;
  const textOrNull = (value: unknown) => (typeof value === "string" ? value : null);
  for (const item of reply) {
    if (!item || typeof item !== "object") continue;
    const d = item as Record<string, unknown>;
    if (![d.startLine, d.startCharacter, d.endLine, d.endCharacter].every(isCount) || typeof d.message !== "string") continue;
    list.push({
      startLine: d.startLine as number,
      startCharacter: d.startCharacter as number,
      endLine: d.endLine as number,
      endCharacter: d.endCharacter as number,
      severity: typeof d.severity === "number" ? d.severity : null,
      code: textOrNull(d.code),
      message: d.message,
      source: textOrNull(d.source),
    });
  }
  return list;
}

const DROPPED_MESSAGE =
  /^(?:undefined (?:variable|function|method|type|constant)\b|undefined:)|\b(?:use of undeclared identifier|undeclared identifier|cannot be resolved|is undefined|undefined global)\b/i;

/// Whether a diagnostic counts as a syntax error for the tool.
export function keepDiagnostic(diagnostic: Diagnostic, tool: LanguageToolId): boolean {
  if (diagnostic.severity !== 1 && diagnostic.severity !== null) return false;
  if (DROPPED_MESSAGE.test(diagnostic.message)) return false;
  if (tool === "web" && diagnostic.source === "css" && (diagnostic.code === "css-lcurlyexpected" || diagnostic.code === "css-ruleorselectorexpected")) return false;
  return true;
}

/// The offset of a line and character; a character past the line's end runs on.
export function offsetOfPosition(text: string, line: number, character: number): number {
  // The row index is kept per text, so a reply of many diagnostics costs one scan.
  const starts = rowIndex(text).starts;
  if (line >= starts.length) return text.length;
  const offset = line > 0 ? starts[line] : 0;
  return Math.min(text.length, Math.max(0, offset + Math.max(0, character)));
}

function spanOf(text: string, start: number, end: number): { start: number; end: number } {
  return { start, end: end > start ? end : Math.min(text.length, start + 1) };
}

export function diagnosticRange(text: string, diagnostic: Diagnostic): DiagnosticRange {
  const span = spanOf(text, offsetOfPosition(text, diagnostic.startLine, diagnostic.startCharacter), offsetOfPosition(text, diagnostic.endLine, diagnostic.endCharacter));
  return {
    ...span,
    className: diagnostic.severity === 1 ? ERROR_CLASS : "lsp-diagnostic",
    severity: diagnostic.severity,
    message: diagnostic.message,
    source: diagnostic.source,
  };
}

function rowIsComplete(row: string): boolean {
  const trimmed = row.trim();
  return trimmed === "" || /^(?:\/\/|#|\*)/.test(trimmed) || /(?:;|\{|\}|:|\?>)$/.test(trimmed);
}

/// The PHP hint on the last character of the row a missing ";" belongs to.
export function missingSemicolonHint(text: string, diagnostic: Diagnostic, startLines: ReadonlySet<number>, japanese = false): DiagnosticRange | null {
  if (!/Expected ';'\.?$/i.test(diagnostic.message) || diagnostic.startLine <= 0) return null;
  const rows = text.split("\n");
  let row = Math.min(diagnostic.startLine - 1, rows.length - 1);
  while (row >= 0 && rows[row].trim() === "") row--;
  if (row < 0 || startLines.has(row) || rowIsComplete(rows[row])) return null;
  const line = rows[row];
  const trailing = line.length - line.trimEnd().length;
  const s = line.length - trailing;
  const start = offsetOfPosition(text, row, Math.max(0, s - 1));
  return {
    start,
    end: Math.max(start + 1, offsetOfPosition(text, row, s)),
    className: ERROR_CLASS,
    severity: 1,
    message: japanese ? "行末に ; が必要です。" : "Missing semicolon at the end of this line.",
    source: diagnostic.source,
  };
}

const LENGTH_PROPERTIES = new Set([
  "margin", "margin-top", "margin-right", "margin-bottom", "margin-left",
  "padding", "padding-top", "padding-right", "padding-bottom", "padding-left",
  "gap", "row-gap", "column-gap", "width", "height", "min-width", "min-height", "max-width", "max-height",
  "top", "right", "bottom", "left", "border-radius",
]);

/// The page's own checks of CSS values, row by row.
export function cssValueChecks(text: string): DiagnosticRange[] {
  const ranges: DiagnosticRange[] = [];
  const rows = text.split("\n");
  const add = (r: number, from: number, to: number, message: string) => {
    const span = spanOf(text, offsetOfPosition(text, r, from), offsetOfPosition(text, r, to));
    ranges.push({ ...span, className: ERROR_CLASS, severity: 1, message, source: "css" });
  };
  rows.forEach((row, r) => {
    const declaration = /(^|[;{])(\s*)([A-Za-z_-][A-Za-z0-9_-]*)\s*:\s*([^;{}]*)/g;
    for (let match = declaration.exec(row); match; match = declaration.exec(row)) {
      const value = match[4];
      const valueColumn = match.index + match[0].length - value.length;
      if (match.index === 0 && match[1] === "" && row.slice(valueColumn + value.length).trimStart().startsWith("{")) continue;
      checkValue(value, valueColumn, match[3].toLowerCase(), (from, to, message) => add(r, from, to, message));
      // A declaration may begin at the separator that ended this one.
      if (match[0].length === 0) declaration.lastIndex++;
    }
  });
  return ranges;
}

function checkValue(value: string, column: number, property: string, add: (from: number, to: number, message: string) => void): void {
  for (const match of value.matchAll(/#[A-Za-z0-9_-]+/g)) {
    const before = value.slice(0, match.index);
    if (/url\(\s*$/i.test(before) || /^#(?:[0-9a-f]{3}|[0-9a-f]{4}|[0-9a-f]{6}|[0-9a-f]{8})$/i.test(match[0])) continue;
    add(column + match.index, column + match.index + match[0].length, "Invalid color code.");
  }
  for (const match of value.matchAll(/\b(?:rgba?|hsla?)\(/gi)) {
    const open = match.index + match[0].length;
    const close = value.indexOf(")", open);
    const args = close < 0 ? value.slice(open) : value.slice(open, close + 1);
    const empty = /,\s*(?=[,)])/.exec(args);
    if (empty) add(column + match.index, column + open + empty.index + empty[0].length + 1, "Color function has an empty value.");
  }
  for (const match of value.matchAll(/calc\(/gi)) {
    const open = match.index + match[0].length;
    const close = value.indexOf(")", open);
    if (close < 0) continue;
    if (/[+\-*/]\s*$/.test(value.slice(open, close))) add(column + match.index, column + close + 1, "calc() is missing a value.");
  }
  if (!LENGTH_PROPERTIES.has(property)) return;
  for (const match of value.matchAll(/(?<![#A-Za-z0-9_.-])-?\d+(?:\.\d+)?(?![%A-Za-z0-9_.-])/g)) {
    if (Number(match[0]) === 0) continue;
    add(column + match.index, column + match.index + match[0].length, "Length value needs a unit.");
  }
}

/// The ranges of a check: kept diagnostics, PHP hints, CSS checks; the first
/// range of a span wins; sorted by start, then end.
export function buildDiagnosticRanges(text: string, tool: LanguageToolId, path: string, diagnostics: readonly Diagnostic[], japanese = false): DiagnosticRange[] {
  const startLines = new Set(diagnostics.map((d) => d.startLine));
  const ranges: DiagnosticRange[] = [];
  const seen = new Set<string>();
  const add = (range: DiagnosticRange | null) => {
    if (!range) return;
    const key = `${range.start}:${range.end}`;
    if (seen.has(key)) return;
    seen.add(key);
    ranges.push(range);
  };
  for (const diagnostic of diagnostics) {
    if (!keepDiagnostic(diagnostic, tool)) continue;
    if (tool === "php") add(missingSemicolonHint(text, diagnostic, startLines, japanese));
    add(diagnosticRange(text, diagnostic));
  }
  const extension = extensionOf(path);
  if (tool === "web" && (extension === "css" || extension === "scss" || extension === "sass")) for (const range of cssValueChecks(text)) add(range);
  return ranges.sort((a, b) => a.start - b.start || a.end - b.end);
}

/// PHP blocks of an html page blanked to "null" and spaces, lengths and rows kept.
export function blankPhpBlocks(path: string, text: string): string {
  const extension = extensionOf(path);
  if (extension !== "html" && extension !== "htm") return text;
  return text.replace(/<\?(?:php|=)?[\s\S]*?\?>/gi, (block) => {
    let first = true;
    return block
      .split("\n")
      .map((line) => {
        if (line.length === 0) return line;
        if (!first) return " ".repeat(line.length);
        first = false;
        return "null".slice(0, line.length).padEnd(line.length, " ");
      })
      .join("\n");
  });
}

/// The 1-based rows on which a range starts, ascending.
export function diagnosticRows(text: string, ranges: readonly { start: number }[]): number[] {
  const rows = new Set<number>();
  for (const range of ranges) rows.add(rowOfOffset(text, Math.min(range.start, text.length)));
  return [...rows].sort((a, b) => a - b);
}

/// The status count's state; null hides it.
export function syntaxStatus(rows: readonly number[] | null): { status: "error" | "success"; rows: string } | null {
  if (!rows) return null;
  return rows.length > 0 ? { status: "error", rows: rows.join(" / ") } : { status: "success", rows: "" };
}

export type SyntaxAction = "run" | "open-tools" | "unavailable";

/// What the syntax-check button does for a tab.
export function syntaxAction(
  tab: { path: string | null; title: string; text: string; lightweightMode: boolean } | null,
  stateOf: (tool: LanguageToolId) => string,
): { action: SyntaxAction; tool: LanguageToolId | null } {
  if (!tab) return { action: "unavailable", tool: null };
  const tool = languageToolOfTab(tab);
  if (!tool) return { action: "unavailable", tool: null };
  const usable = !tab.lightweightMode && !!tab.path && stateOf(tool) === "enabled" && tab.text.length <= SYNTAX_CHECK_LIMIT;
  return { action: usable ? "run" : "open-tools", tool };
}

export function languageToolOfTab(tab: { path: string | null; title: string }): LanguageToolId | null {
  return languageToolForPath(tab.path ?? tab.title);
}
