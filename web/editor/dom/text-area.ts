/// The text area's copy of the document: written by replacing only the
/// changed range, and left to catch up once typing pauses while the
/// caret-line editor takes the keys.
import type { EditorParts, TextAreaSync as TextAreaSyncPart, TextWindowPart } from "./parts.ts";
import { computeDelta, changeFromDelta, holdsAt, type TextChange } from "../text-change.ts";
import type { RowIndex } from "../rows.ts";
import { TYPING_PAUSE_MS } from "../typing-pause.ts";

// Typing must pause before the text area catches up (every reader of it
// catches it up at once), since catching up costs a layout of the text from
// the change on.

export class TextAreaSync implements TextAreaSyncPart {
  /// `window` is the window of rows the text area holds in light mode.
  constructor(private parts: Pick<EditorParts, "el" | "layout">, private window: TextWindowPart) {}

  /// Gives the text area a tab's document: a window of it in light mode, else all of it.
  load(text: string, windowed: boolean, focus?: number): void {
    this.dropPendingTextArea();
    this.window.load(text, windowed, focus);
  }

  /// The change the engine made between two documents, when the window knows it.
  windowChange(before: string, after: string): TextChange | null | undefined {
    return this.window.changeBetween(before, after);
  }

  windowRows(): RowIndex | null {
    return this.window.documentRows();
  }

  // Typing in the caret-line editor leaves the text area's copy of the text to
  // catch up once typing pauses: the engine lays out a text area's whole text
  // on every change, which would make each keystroke cost the document's size.
  // The tab record and the history never lag; every reader of the text area
  // flushes first.
  private pendingText: string | null = null;
  private pendingSelection: { start: number; end: number; direction: "forward" | "backward" | "none" } | null = null;
  private flushTimer: ReturnType<typeof setTimeout> | null = null;

  /// Leaves the text area's update for later (a keystroke in the caret-line editor).
  deferTextArea(text: string, start: number, end: number): void {
    this.pendingText = text;
    this.pendingSelection = { start, end, direction: "forward" };
    if (this.flushTimer !== null) clearTimeout(this.flushTimer);
    this.flushTimer = setTimeout(() => {
      this.flushTimer = null;
      this.flushTextArea();
    }, TYPING_PAUSE_MS);
  }

  textAreaPending(): boolean {
    return this.pendingText !== null;
  }

  /// The selection the text area takes when it catches up, if it is behind.
  pendingTextAreaSelection(): { start: number; end: number; direction: "forward" | "backward" | "none" } | null {
    return this.pendingText !== null ? this.pendingSelection : null;
  }

  /// Brings the text area to a new text with a selection: at once while it has
  /// the focus (the user works in it), else once typing pauses, since a change
  /// makes the engine lay out the text area's text from the change to its end.
  updateTextArea(text: string, change: TextChange | null, start: number, end: number): void {
    if (document.activeElement === this.parts.el.editor) {
      this.writeTextArea(text, change);
      this.parts.el.editor.setSelectionRange(start, end);
    } else this.deferTextArea(text, start, end);
  }

  /// Brings the text area up to the document before it is read or shown.
  flushTextArea(): void {
    if (this.pendingText === null) return;
    const text = this.pendingText;
    const selection = this.pendingSelection;
    this.pendingText = null;
    this.pendingSelection = null;
    this.writeTextArea(text);
    if (selection) this.parts.el.editor.setSelectionRange(selection.start, selection.end, selection.direction);
    this.parts.layout.refreshHorizontalScrollbar();
  }

  /// Drops a pending update (the text area takes another tab's text).
  dropPendingTextArea(): void {
    this.pendingText = null;
    this.pendingSelection = null;
  }

  /// Sets the text area's selection, or keeps it for the pending update.
  setTextAreaSelection(start: number, end: number, direction: "forward" | "backward" | "none" = "forward"): void {
    if (this.pendingText !== null) {
      this.pendingSelection = { start, end, direction };
      return;
    }
    this.parts.el.editor.setSelectionRange(start, end, direction);
  }

  selectTextArea(start: number, end: number): void {
    this.parts.el.editor.setSelectionRange(start, end);
  }

  /// In light mode the text area holds a window of the document and keeps
  /// the document itself: a change goes there as a range replacement in
  /// document offsets, and the record takes the document the window leads
  /// to, with its rows carried across the change (not an equal copy, which
  /// every later lookup would compare whole).
  writeWindow(before: string, change: TextChange, selection: { start: number; end: number }): RowIndex | null {
    if (this.pendingText !== null || !this.window.documentRows()) return null;
    const editor = this.parts.el.editor;
    const current = editor.value;
    if (current.length !== before.length || !holdsAt(current, change.beforeStart, change.removedText)) return null;
    editor.setRangeText(change.insertedText, change.beforeStart, change.beforeEnd, "preserve");
    editor.setSelectionRange(selection.start, selection.end);
    return this.window.documentRows();
  }

  /// Writes a new text into the text area by replacing only the changed range.
  writeTextArea(text: string, change?: TextChange | null): void {
    const editor = this.parts.el.editor;
    if (this.pendingText !== null) {
      // The text area is behind; the change was against the record's text, not its value.
      this.pendingText = null;
      this.pendingSelection = null;
      change = null;
    }
    const current = editor.value;
    // A change that fits the text area's text says what to write: comparing
    // the whole texts first would make the engine join a document held in pieces.
    const fits = change && current.length - (change.beforeEnd - change.beforeStart) + change.insertedText.length === text.length &&
      holdsAt(current, change.beforeStart, change.removedText);
    if (fits ? change!.insertedText === change!.removedText : current === text) return;
    const { beforeStart, beforeEnd, insertedText } = fits ? change! : changeFromDelta(computeDelta(current, text));
    if (current.length < 2048) editor.value = text;
    else editor.setRangeText(insertedText, beforeStart, beforeEnd, "preserve");
  }
}
