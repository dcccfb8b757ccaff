/// What typing an opening or closing bracket or quote does: step over the
/// same closing character after the caret, insert the pair in place of the
/// selection, or insert the block form on three lines. DOM-free.

import type { PairMode } from "../../shell/settings.ts";
import { rowStartBefore, sliceText } from "../text-change.ts";
import { indentationOf } from "./line-block.ts";

export interface PairModes {
  bracePairMode: PairMode;
  quotePairMode: PairMode;
}

/// The result of a typed character: move the caret past the next character,
/// or replace start..end by `insert` with the caret at `caret`.
export type PairAction =
  | { kind: "step"; caret: number }
  | { kind: "insert"; start: number; end: number; insert: string; caret: number };

const CLOSING_FOR: Record<string, string> = { "(": ")", "[": "]", "{": "}", '"': '"', "'": "'" };
const STEPPED_OVER = new Set([")", "]", "}", '"', "'"]);

function isQuote(character: string): boolean {
  return character === '"' || character === "'";
}

/// Whether typing `character` at an empty selection steps over the same character after it.
export function stepsOver(text: string, start: number, end: number, character: string, modes: PairModes): boolean {
  if (!STEPPED_OVER.has(character) || start !== end) return false;
  if (isQuote(character) && modes.quotePairMode === "none") return false;
  return sliceText(text, start, start + 1) === character;
}

/// The spaces and tabs that start the line holding `offset`, up to `offset`.
export function lineIndentation(text: string, offset: number): string {
  // Read through a slice: reading a document held in pieces by character joins it whole.
  return indentationOf(sliceText(text, rowStartBefore(text, offset), offset));
}

/// What typing `character` over the selection start..end does, or null when
/// the character is typed as usual. `indentUnit` is the text of one indent step.
export function pairAction(text: string, start: number, end: number, character: string, modes: PairModes, indentUnit: string): PairAction | null {
  const a = Math.min(start, end);
  const b = Math.max(start, end);
  if (stepsOver(text, a, b, character, modes)) return { kind: "step", caret: a + 1 };
  const closing = CLOSING_FOR[character];
  if (closing === undefined) return null;
  const mode: PairMode = character === "(" || character === "[" ? "same-line" : isQuote(character) ? modes.quotePairMode : modes.bracePairMode;
  if (mode === "none") return null;
  if (mode === "same-line") return { kind: "insert", start: a, end: b, insert: character + closing, caret: a + 1 };
  const indentation = lineIndentation(text, a);
  const middle = indentation + indentUnit;
  const insert = `${character}\n${middle}\n${indentation}${closing}`;
  return { kind: "insert", start: a, end: b, insert, caret: a + 2 + middle.length };
}
