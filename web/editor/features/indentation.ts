/// Leading white space: indenting a block of lines by one unit, the
/// indentation a line break carries to the new line, and the conversion of
/// leading runs between spaces and tabs.
import { blockEdit, indentationOf, isBlankLine, lineBlock, type BlockEdit } from "./line-block.ts";
import { rowStartBefore, sliceText } from "../text-change.ts";

/// Whether blank lines of a file keep their white space when indented (prose files).
export function keepsBlankLines(extension: string | null): boolean {
  return extension === "md" || extension === "txt";
}

/// Every non-blank line gets the unit in front; blank lines are emptied, or
/// kept as they are when `keepBlank`.
export function indentLines(lines: readonly string[], unit: string, keepBlank: boolean): string[] {
  return lines.map((line) => (isBlankLine(line) ? (keepBlank ? line : "") : unit + line));
}

/// What a line break typed at `start` inserts: the break and the leading
/// spaces and tabs of the line it ends there. Null for a bare break.
export function lineBreakIndentation(text: string, start: number): string | null {
  const indentation = indentationOf(sliceText(text, rowStartBefore(text, start), start));
  return indentation ? "\n" + indentation : null;
}

/// Tab or Space over a selection of several lines: the selection's block
/// indented by one unit, the whole new block selected; null when nothing changes.
export function indentSelectedLines(text: string, selectionStart: number, selectionEnd: number, unit: string, extension: string | null): BlockEdit | null {
  const block = lineBlock(text, selectionStart, selectionEnd);
  return blockEdit(block, indentLines(block.lines, unit, keepsBlankLines(extension)));
}

export type ConvertMode = "tabs" | "spaces";

/// The width chosen in the dialog: 4 when the value is no positive whole number.
export function convertWidth(value: string): number {
  const width = Number(value);
  return Number.isInteger(width) && width > 0 ? width : 4;
}

/// A leading run rewritten: its visual width (a space adds 1, a tab goes to
/// the next multiple of `width`) as spaces, or as tabs with the rest in spaces.
function convertRun(run: string, mode: ConvertMode, width: number): string {
  let columns = 0;
  for (const character of run) columns = character === "\t" ? (Math.floor(columns / width) + 1) * width : columns + 1;
  if (mode === "spaces") return " ".repeat(columns);
  return "\t".repeat(Math.floor(columns / width)) + " ".repeat(columns % width);
}

export function convertIndentation(lines: readonly string[], mode: ConvertMode, width: number): string[] {
  return lines.map((line) => {
    const run = indentationOf(line);
    return run ? convertRun(run, mode, width) + line.slice(run.length) : line;
  });
}
