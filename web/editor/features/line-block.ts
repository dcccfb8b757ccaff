/// The block of whole lines a selection touches, shared by the commands that
/// rewrite lines (comments, alignment, indentation): where it starts and ends
/// in the text, its lines, and the edit that puts rewritten lines in its place.
import { rowEndIn, rowStartBefore, sliceText } from "../text-change.ts";

export interface LineBlock {
  /// Offset of the first line's start.
  start: number;
  /// Offset of the last line's end (before its line break).
  end: number;
  lines: string[];
}

/// The lines from the one holding the selection start to the one holding its
/// end; a non-empty selection ending right after a line break stops on the
/// line before. An empty selection gives the caret's line. The text is read
/// through slices around the block (a document held in pieces is not joined).
export function lineBlock(text: string, selectionStart: number, selectionEnd: number): LineBlock {
  const a = Math.max(0, Math.min(selectionStart, selectionEnd, text.length));
  let b = Math.min(text.length, Math.max(selectionStart, selectionEnd));
  if (b > a && sliceText(text, b - 1, b) === "\n") b--;
  const start = rowStartBefore(text, a);
  const end = rowEndIn((from, to) => sliceText(text, from, to), text.length, b);
  return { start, end, lines: sliceText(text, start, end).split("\n") };
}

/// The replacement of a block by rewritten lines, with the new block selected;
/// null when the lines are unchanged.
export interface BlockEdit {
  start: number;
  end: number;
  text: string;
  selectionStart: number;
  selectionEnd: number;
}

export function blockEdit(block: LineBlock, lines: readonly string[]): BlockEdit | null {
  const text = lines.join("\n");
  if (text === block.lines.join("\n")) return null;
  return { start: block.start, end: block.end, text, selectionStart: block.start, selectionEnd: block.start + text.length };
}

/// A line's indentation: its leading run of spaces and tabs.
export function indentationOf(line: string): string {
  let at = 0;
  while (at < line.length && (line[at] === " " || line[at] === "\t")) at++;
  return line.slice(0, at);
}

/// Empty or white space only.
export function isBlankLine(line: string): boolean {
  return line.trim() === "";
}
