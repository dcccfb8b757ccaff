/// Colouring of one row with highlight.js: each row is coloured alone, so
/// one row can be redrawn by itself. The result is a list of text segments
/// with the token classes around them; markup is written by the row builder
/// from these segments, so no document text is ever read as markup.
import hljs from "highlight.js/lib/common";
import type { SyntaxScan } from "./syntax-scan.ts";
import type { Range } from "./rows.ts";
import { ROW_DETAIL_LIMIT } from "./row-html.ts";
import { rangesIn, type ShiftedList } from "./shifted-list.ts";

/// One token of the colouring; segments point at their ancestors.
export interface TokenNode {
  className: string;
}

export interface Segment {
  text: string;
  /// Outermost first.
  tokens: TokenNode[];
}

interface HljsNode {
  scope?: string;
  children: (string | HljsNode)[];
}

function scopeClass(scope: string): string {
  if (scope.startsWith("language:")) return "language-" + scope.slice(9);
  if (scope.includes(".")) {
    const pieces = scope.split(".");
    return ["hljs-" + pieces.shift(), ...pieces.map((piece, i) => piece + "_".repeat(i + 1))].join(" ");
  }
  return "hljs-" + scope;
}

function flatten(node: HljsNode, path: TokenNode[], into: Segment[]): void {
  for (const child of node.children) {
    if (typeof child === "string") {
      if (child.length > 0) into.push({ text: child, tokens: path });
    } else if (child.scope) {
      flatten(child, path.concat({ className: scopeClass(child.scope) }), into);
    } else flatten(child, path, into);
  }
}

/// Whether highlight.js knows a language name (by name or alias).
export function knownLanguage(name: string | null): boolean {
  return name !== null && hljs.getLanguage(name) !== undefined;
}

const cache = new Map<string, Segment[]>();
const CACHE_LIMIT = 50_000;

function colourWith(language: string, text: string): Segment[] {
  const key = language + "\u0000" + text;
  const hit = cache.get(key);
  if (hit) return hit;
  const result = hljs.highlight(text, { language, ignoreIllegals: true }) as unknown as { _emitter: { rootNode: HljsNode } };
  const segments: Segment[] = [];
  flatten(result._emitter.rootNode, [], segments);
  if (cache.size >= CACHE_LIMIT) cache.clear();
  cache.set(key, segments);
  return segments;
}

/// Cuts the first `count` characters of a segment list (text, not markup).
export function dropLeadingText(segments: Segment[], count: number): Segment[] {
  const result: Segment[] = [];
  let left = count;
  for (const segment of segments) {
    if (left >= segment.text.length) {
      left -= segment.text.length;
      continue;
    }
    result.push(left > 0 ? { text: segment.text.slice(left), tokens: segment.tokens } : segment);
    left = 0;
  }
  return result;
}

function insideOne(ranges: ShiftedList<Range>, start: number, end: number, strict: boolean): boolean {
  for (const range of rangesIn(ranges, start, end + 1)) {
    if (strict ? range.start < start && start < range.end : range.start <= start && end <= range.end) return true;
  }
  return false;
}

export interface ColouringContext {
  /// The highlight.js language, or null when the row is not coloured.
  language: string | null;
  scan: SyntaxScan | null;
}

let warned = false;

/// The coloured segments of one row; past `ROW_DETAIL_LIMIT` characters the
/// row is one plain segment.
export function colourRow(rowText: string, rowStart: number, context: ColouringContext): Segment[] {
  if (rowText.length > ROW_DETAIL_LIMIT) {
    return [...colourRow(rowText.slice(0, ROW_DETAIL_LIMIT), rowStart, context), { text: rowText.slice(ROW_DETAIL_LIMIT), tokens: [] }];
  }
  if (rowText.length === 0) return [];
  const language = context.language;
  if (!language || !knownLanguage(language)) return [{ text: rowText, tokens: [] }];
  try {
    const scan = context.scan;
    const rowEnd = rowStart + rowText.length;
    if ((language === "php" || language === "xml") && scan && insideOne(scan.scriptList, rowStart, rowEnd, false)) {
      return colourWith("javascript", rowText);
    }
    if (language === "php" && scan?.template) {
      if (insideOne(scan.phpBlockList, rowStart, rowEnd, true)) {
        return dropLeadingText(colourWith("php-template", "<?php " + rowText), 6);
      }
      return colourWith("php-template", rowText);
    }
    return colourWith(language, rowText);
  } catch (error) {
    if (!warned) console.warn("Failed to syntax highlight text.", error);
    warned = true;
    return [{ text: rowText, tokens: [] }];
  }
}
