/// What the text area's own editing does, in document terms, for text areas
/// that hold only part of the document: the text an input event puts in,
/// typing over and copying a selection held in part, and the selection a
/// range replacement leaves.
import { sliceText } from "./text-change.ts";

/// The text an input event puts in place of the selection; null for input
/// left to the engine (history, formatting).
export function insertedText(event: InputEvent): string | null {
  const type = event.inputType;
  if (type.startsWith("delete")) return "";
  if (type === "insertLineBreak" || type === "insertParagraph") return "\n";
  if (type === "insertFromPaste" || type === "insertFromDrop" || type === "insertReplacementText") {
    const data = event.dataTransfer?.getData("text/plain") || event.data || "";
    // Without the text at hand the engine's own handling is left to run.
    return data ? data.replace(/\r\n?/g, "\n") : null;
  }
  if (type.startsWith("insert")) return event.data ?? "";
  return null;
}

/// Typing, deleting or pasting over a selection that the text area holds
/// only in part: the engine would change only that part, so the edit is
/// made on the document instead.
export function replaceWideSelection(event: InputEvent, wide: { start: number; end: number }, replace: (start: number, end: number, text: string) => void): void {
  if (event.isComposing) return;
  const text = insertedText(event);
  if (text === null) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  replace(wide.start, wide.end, text);
}

/// Copy and cut of a selection that the text area holds only in part: the
/// clipboard takes the document's text of it.
export function copyWideSelection(event: ClipboardEvent, wide: { start: number; end: number }, text: string, cut: boolean, replace: (start: number, end: number, text: string) => void): void {
  if (!event.clipboardData) return;
  event.preventDefault();
  event.stopImmediatePropagation();
  // Read through the document's pieces, so a selection across the window's edge copies itself, not the document.
  event.clipboardData.setData("text/plain", sliceText(text, wide.start, wide.end));
  if (cut) replace(wide.start, wide.end, "");
}

export type Direction = "forward" | "backward" | "none";

/// A text area's selection in document offsets.
export interface DocumentSelection {
  start: number;
  end: number;
  direction: Direction;
}

/// The selection after replacing document offsets [a, b) with `length`
/// characters, as a text area's range replacement leaves it in each mode.
export function selectionAfterRangeText(
  selection: DocumentSelection,
  a: number,
  b: number,
  length: number,
  mode: SelectionMode,
): DocumentSelection {
  if (mode === "select") return { start: a, end: a + length, direction: "forward" };
  if (mode === "start") return { start: a, end: a, direction: "none" };
  if (mode === "end") return { start: a + length, end: a + length, direction: "none" };
  const shift = length - (b - a);
  const moved = (offset: number) => (offset <= a ? offset : offset >= b ? offset + shift : a + length);
  return { start: moved(selection.start), end: moved(selection.end), direction: selection.direction };
}
