/// Pure caret movement rules: word boundaries, rows up and down, pages,
/// and keeping offsets off the middle of a surrogate pair.
import { rowEndOffset, rowOfOffset, rowStartOffset, rowCount } from "./rows.ts";

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

/// Moves an offset that falls between the halves of a surrogate pair to the
/// pair's start (or its end when `forward`), so no edit splits a character.
export function snapToCharacter(text: string, offset: number, forward = false): number {
  const at = Math.max(0, Math.min(text.length, offset));
  if (at > 0 && at < text.length && isLowSurrogate(text.charCodeAt(at)) && isHighSurrogate(text.charCodeAt(at - 1))) {
    return forward ? at + 1 : at - 1;
  }
  return at;
}

/// One character left of an offset (a whole surrogate pair counts as one).
export function previousCharacter(text: string, offset: number): number {
  if (offset <= 0) return 0;
  const at = offset - 1;
  return at > 0 && isLowSurrogate(text.charCodeAt(at)) && isHighSurrogate(text.charCodeAt(at - 1)) ? at - 1 : at;
}

/// One character right of an offset.
export function nextCharacter(text: string, offset: number): number {
  if (offset >= text.length) return text.length;
  return isHighSurrogate(text.charCodeAt(offset)) && isLowSurrogate(text.charCodeAt(offset + 1)) ? offset + 2 : offset + 1;
}

export const enum WordClass {
  Space = 0,
  Word = 1,
  Other = 2,
}

const WORD = /[\p{L}\p{N}_\p{M}]/u;

/// The three classes of word movement: whitespace; letters, digits and
/// underscore of any script; everything else.
export function wordClass(character: string): WordClass {
  if (/\s/.test(character)) return WordClass.Space;
  return WORD.test(character) ? WordClass.Word : WordClass.Other;
}

function characterBefore(text: string, offset: number): string {
  const start = previousCharacter(text, offset);
  return text.slice(start, offset);
}

function characterAt(text: string, offset: number): string {
  return text.slice(offset, nextCharacter(text, offset));
}

/// Leftwards: skip whitespace, then the run of the class of the character before.
export function wordBoundaryLeft(text: string, offset: number): number {
  let at = snapToCharacter(text, offset);
  while (at > 0 && wordClass(characterBefore(text, at)) === WordClass.Space) at = previousCharacter(text, at);
  if (at === 0) return 0;
  const cls = wordClass(characterBefore(text, at));
  while (at > 0 && wordClass(characterBefore(text, at)) === cls) at = previousCharacter(text, at);
  return at;
}

/// Rightwards: skip the run of the class of the character at the caret, then whitespace.
export function wordBoundaryRight(text: string, offset: number): number {
  let at = snapToCharacter(text, offset);
  if (at >= text.length) return text.length;
  const cls = wordClass(characterAt(text, at));
  if (cls !== WordClass.Space) {
    while (at < text.length && wordClass(characterAt(text, at)) === cls) at = nextCharacter(text, at);
  }
  while (at < text.length && wordClass(characterAt(text, at)) === WordClass.Space) at = nextCharacter(text, at);
  return at;
}

/// The same character index `rows` rows away (clamped to the document and
/// to the target row's length), never inside a surrogate pair.
export function offsetRowsAway(text: string, offset: number, rows: number): number {
  const row = rowOfOffset(text, offset);
  const index = offset - rowStartOffset(text, row);
  const target = Math.max(1, Math.min(rowCount(text), row + rows));
  if (target === row && rows !== 0) return rows < 0 ? rowStartOffset(text, row) : rowEndOffset(text, row);
  const start = rowStartOffset(text, target);
  const end = rowEndOffset(text, target);
  return snapToCharacter(text, Math.min(end, start + index));
}

/// The rows a page key moves: one screen less one row, at least one.
export function pageRows(clientHeight: number, lineHeight: number): number {
  return Math.max(1, Math.floor(clientHeight / Math.max(1, lineHeight)) - 1);
}

/// A selection moved to `target`: the anchor stays, the direction follows.
export interface MovedSelection {
  start: number;
  end: number;
  direction: "forward" | "backward";
}

export function extendOrCollapse(anchor: number, target: number, extend: boolean): MovedSelection {
  if (!extend) return { start: target, end: target, direction: "forward" };
  return target < anchor
    ? { start: target, end: anchor, direction: "backward" }
    : { start: anchor, end: target, direction: "forward" };
}

/// The anchor of a selection: its start, or its end when it runs backward.
export function selectionAnchor(start: number, end: number, direction: string | null | undefined): number {
  return direction === "backward" ? end : start;
}

/// The moving end of a selection.
export function selectionHead(start: number, end: number, direction: string | null | undefined): number {
  return direction === "backward" ? start : end;
}
