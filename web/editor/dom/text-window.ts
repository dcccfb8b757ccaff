/// The text area in light mode holds a window of the document's rows, so the
/// engine lays out a thousand rows on a change instead of the whole file.
/// This is the one place where the text area's offsets and the document's
/// meet: the text area's own `value`, selection, range replacement and
/// vertical scroll are given document terms here, so every reader of the text
/// area sees the whole document. The text area scrolls within its window
/// (rows outside it are one row pitch each); a bar beside it scrolls the
/// whole document (window-scroll.ts).
/// Scrolling, moving the caret and selecting past an edge move the window
/// between frames; a selection that reaches past the window is kept here and
/// the text area shows the part of it inside.
/// The document is joined from pieces: each change in the window joins the
/// rows before it, the window's new text and the rows after it, and the
/// engine keeps those as pieces (of pieces) until something reads it
/// otherwise than through slices within one of them: comparing it with a
/// text or reading its characters copies it whole. Every join is noted, so
/// every slice read through `sliceText` stays within one piece. So a
/// key typed in the window costs the window, not the document: the window
/// carries the document's row split across each change itself, and tells
/// the change it made without comparing documents.
import { adoptRowIndex, carryRowIndex, countLineBreaks, rowIndex, type RowIndex } from "../rows.ts";
import { changeBetween, holdsAt, notedPieceBounds, notePieceBounds, shiftChange, sliceText, type TextChange } from "../text-change.ts";
import { cutsAfterReplace } from "../piece-cuts.ts";
import { copyWideSelection, replaceWideSelection, selectionAfterRangeText, type Direction, type DocumentSelection } from "../input-text.ts";
import { LONG_ROW } from "../row-slice.ts";
import type { HeldCuts, WindowScrolling } from "./parts.ts";
import { FIRST_WINDOW_MIN_ROWS, insideWindow, rowsWellInside, toWindowOffset, windowAround, WINDOW_ROWS, type RowWindow } from "../row-window.ts";


const proto = HTMLTextAreaElement.prototype;
const nativeValue = Object.getOwnPropertyDescriptor(proto, "value")!;
const nativeStart = Object.getOwnPropertyDescriptor(proto, "selectionStart")!;
const nativeEnd = Object.getOwnPropertyDescriptor(proto, "selectionEnd")!;
const nativeDirection = Object.getOwnPropertyDescriptor(proto, "selectionDirection")!;
const nativeSetSelectionRange = proto.setSelectionRange;
const nativeScrollTop = Object.getOwnPropertyDescriptor(Element.prototype, "scrollTop")!;
const nativeScrollHeight = Object.getOwnPropertyDescriptor(Element.prototype, "scrollHeight")!;
const nativeScrollWidth = Object.getOwnPropertyDescriptor(Element.prototype, "scrollWidth")!;
const nativeSetRangeText = proto.setRangeText as (replacement: string, start: number, end: number, mode?: SelectionMode) => void;

/// What the window needs from the editor: whether a composition is under way
/// (the window never moves then) and how to apply an edit that reaches past
/// the window (the editor's own edit path, so it is one step).
export interface TextWindowHost {
  busy(): boolean;
  /// The text area's row pitch and top padding, as the editor measures them.
  metrics(): { lineHeight: number; paddingTop: number };
  replace(start: number, end: number, text: string): void;
}

/// Whether a change of the window can be made as typing makes it: within a
/// row. The engine makes a line break a node of its own, and every later
/// change near such nodes costs a layout of the whole window again.
function editsInPlace(inserted: string, removed: string): boolean {
  return !inserted.includes("\n") && !removed.includes("\n");
}

/// Whether a key types into the text (or deletes from it) as the engine handles it.
function typesText(event: KeyboardEvent): boolean {
  return [...event.key].length === 1 || event.key === "Enter" || event.key === "Backspace" || event.key === "Delete" || event.key === "Tab";
}

export class TextWindow {
  private enabled = false;
  private doc = "";
  /// Where `doc` is joined from pieces, at every depth (see `withCuts`):
  /// each is noted for it, so no slice of it crosses a join.
  private joins: readonly number[] = [];
  /// The rows of `doc`.
  private rows: RowIndex = rowIndex("");
  /// Counts the changes of `doc`.
  private version = 0;
  private win: RowWindow | null = null;
  /// The window's text as last written into the text area or read from it.
  private written = "";
  /// The document's text before the window and after it, kept from the
  /// window's last placing: a change inside the window joins them with the
  /// window's new text, and slicing the document again on every key would
  /// cost the engine a copy of it whenever a slice met a join it kept apart.
  private before = "";
  private after = "";
  /// A selection that reaches past the window, in document offsets.
  private wide: DocumentSelection | null = null;
  private moveFrame: number | null = null;
  /// Set while the window makes a change through the engine's editing (see `editInPlace`).
  private editingInPlace = false;
  /// The last change the engine made inside the window: the document's
  /// version it led to, the length of the document before it, and the
  /// window's start and text before it.
  private lastChange: { version: number; beforeLength: number; start: number; windowBefore: string; change: TextChange | null } | null = null;

  /// `cuts` holds very long rows in part outside light mode; `scroll` gives the text area the window's scroll.
  constructor(private area: HTMLTextAreaElement, private host: TextWindowHost, private cuts: HeldCuts, private scroll: WindowScrolling) {
    const self = this;
    // Outside light mode the text area holds the whole document, or, with very long rows, slices of them.
    const cut = () => !self.win && cuts.active;
    Object.defineProperties(area, {
      value: {
        configurable: true,
        get: () => (self.win ? self.documentText() : cut() ? cuts.documentText() : nativeValue.get!.call(area)),
        set: (text: string) => (self.enabled ? self.setDocument(String(text)) : cuts.load(String(text))),
      },
      selectionStart: { configurable: true, get: () => (self.win ? self.selection().start : cut() ? cuts.selection().start : nativeStart.get!.call(area)) },
      selectionEnd: { configurable: true, get: () => (self.win ? self.selection().end : cut() ? cuts.selection().end : nativeEnd.get!.call(area)) },
      selectionDirection: { configurable: true, get: () => (self.win ? self.selection().direction : cut() ? cuts.selection().direction : nativeDirection.get!.call(area)) },
      setSelectionRange: {
        configurable: true,
        value: (start: number, end: number, direction?: Direction) =>
          self.win ? self.select(start, end, direction ?? "forward") : cut() ? cuts.select(start, end, direction ?? "forward") : nativeSetSelectionRange.call(area, start, end, direction),
      },
      setRangeText: {
        configurable: true,
        value: (replacement: string, start?: number, end?: number, mode?: SelectionMode) => {
          if (!self.win && !cuts.active && replacement.length <= LONG_ROW) {
            return start === undefined ? nativeSetRangeText.call(area, replacement, nativeStart.get!.call(area), nativeEnd.get!.call(area)) : nativeSetRangeText.call(area, replacement, start, end!, mode);
          }
          const selection = self.win ? self.selection() : cut() ? cuts.selection() : { start: nativeStart.get!.call(area) as number, end: nativeEnd.get!.call(area) as number };
          if (self.win) self.replaceRange(replacement, start ?? selection.start, end ?? selection.end, mode ?? "preserve");
          else cuts.replaceRange(replacement, start ?? selection.start, end ?? selection.end, mode ?? "preserve");
        },
      },
      scrollWidth: { configurable: true, get: () => (cut() ? cuts.scrollWidth() : nativeScrollWidth.get!.call(area)) },
    });
    Object.defineProperties(area, {
      scrollTop: {
        configurable: true,
        get: () => (self.win ? self.documentScrollTop() : cuts.windowed ? cuts.scrollTop() : nativeScrollTop.get!.call(area)),
        set: (top: number) => (self.win ? self.scrollDocumentTo(Number(top)) : cuts.windowed ? cuts.scrollTo(Number(top)) : nativeScrollTop.set!.call(area, top)),
      },
      scrollHeight: { configurable: true, get: () => (self.win ? self.documentScrollHeight() : cuts.windowed ? cuts.scrollHeight() : nativeScrollHeight.get!.call(area)) },
    });
    area.addEventListener("scroll", () => this.scheduleMove(), { passive: true });
    area.addEventListener("keydown", (event) => this.keyDown(event), true);
    area.addEventListener("keyup", () => this.scheduleMove());
    area.addEventListener("pointerup", () => this.scheduleMove());
    area.addEventListener("beforeinput", (event) => this.beforeInput(event), true);
    // Ahead of every listener of the text area: the change the window makes itself is no input to handle.
    for (const type of ["beforeinput", "input"]) {
      window.addEventListener(type, (event) => {
        if (this.editingInPlace && event.target === area) event.stopImmediatePropagation();
      }, true);
    }
    area.addEventListener("copy", (event) => this.copy(event, false), true);
    area.addEventListener("cut", (event) => this.copy(event, true), true);
    document.addEventListener("selectionchange", () => {
      if (document.activeElement === area) this.scheduleMove();
    });
  }

  /// Gives the text area a document: windowed (light mode) or whole.
  load(text: string, windowed: boolean, focus?: number): void {
    if (!windowed) {
      if (this.enabled) {
        this.enabled = false;
        this.win = null;
        this.wide = null;
        this.doc = "";
        this.joins = [];
        this.rows = rowIndex("");
        this.lastChange = null;
        this.written = "";
        this.before = "";
        this.after = "";
        this.scroll.hold(false);
      }
      this.cuts.load(text, focus);
      return;
    }
    this.cuts.release();
    this.enabled = true;
    this.win = null;
    this.scroll.hold(true);
    // A document entered shows a few screens of rows first, which the engine
    // lays out and paints at once (a full window takes a tenth of a second
    // and more); the first move of the window brings a full one.
    this.setDocument(text, this.firstWindowRows());
  }

  private firstWindowRows(): number {
    const inView = Math.ceil(this.area.clientHeight / Math.max(1, this.rowPitch()));
    return Math.min(WINDOW_ROWS, Math.max(FIRST_WINDOW_MIN_ROWS, 3 * inView));
  }

  /// The change from `before` to `after` when the engine made it inside the
  /// window (found in the window's text alone); undefined when not known here.
  /// `after` is the document just read from the text area and `before` the
  /// one the editor held before the engine's change. Only their lengths and
  /// their window parts are compared: comparing whole documents would cost
  /// their length on every key.
  changeBetween(before: string, after: string): TextChange | null | undefined {
    if (!this.win) return undefined;
    this.documentText();
    const last = this.lastChange;
    if (!last || last.version !== this.version || after.length !== this.doc.length || before.length !== last.beforeLength) return undefined;
    if (!holdsAt(before, last.start, last.windowBefore) || !holdsAt(after, last.start, this.written)) return undefined;
    return last.change;
  }

  /// The rows of the document in light mode, carried across its changes; null outside it.
  documentRows(): RowIndex | null {
    if (!this.win) return null;
    this.documentText();
    return this.rows;
  }

  // --- The document and the window -------------------------------------------------------------

  /// The document, with what the engine changed inside the window since it was last read.
  private documentText(): string {
    const win = this.win!;
    const now = nativeValue.get!.call(this.area) as string;
    if (now === this.written) return this.doc;
    const breaks = countLineBreaks(now) - countLineBreaks(this.written);
    const beforeLength = this.doc.length;
    const change = shiftChange(changeBetween(this.written, now), win.start);
    this.doc = this.before + now + this.after;
    this.noteJoins(cutsAfterReplace(this.joins, beforeLength, win.start, win.end, now.length));
    this.version++;
    this.lastChange = { version: this.version, beforeLength, start: win.start, windowBefore: this.written, change };
    if (change) {
      this.rows = carryRowIndex(this.rows, this.doc, change);
      adoptRowIndex(this.rows, change);
    }
    this.win = { start: win.start, end: win.start + now.length, firstRow: win.firstRow, lastRow: win.lastRow + breaks, rows: win.rows + breaks };
    this.written = now;
    return this.doc;
  }

  private setDocument(text: string, size = WINDOW_ROWS): void {
    const focus = this.win ? this.focusOf(this.selection()) : 0;
    this.doc = text;
    // A document given whole may be one this window joined before (a tab entered again).
    this.joins = notedPieceBounds(text.length);
    this.rows = rowIndex(text);
    this.version++;
    this.lastChange = null;
    this.wide = null;
    const at = Math.min(focus, text.length);
    const row = this.rows.rowOf(at);
    this.place(windowAround(this.rows, row, row, size));
    nativeSetSelectionRange.call(this.area, toWindowOffset(this.win!, at), toWindowOffset(this.win!, at));
  }

  /// Writes a window into the text area, its padding standing in for the rows outside it.
  private place(win: RowWindow, scroll = this.win ? this.documentScrollTop() : 0): void {
    this.win = win;
    // The document stays the same string: the same text joined again would
    // be a string of its own, which the next comparison with the one kept
    // elsewhere (the tab's record, the session's last stored text) copies whole.
    this.written = sliceText(this.doc, win.start, win.end);
    this.before = sliceText(this.doc, 0, win.start);
    this.after = sliceText(this.doc, win.end, this.doc.length);
    nativeValue.set!.call(this.area, this.written);
    this.scroll.setTop(win, scroll);
  }

  private noteJoins(joins: readonly number[]): void {
    this.joins = joins;
    notePieceBounds(this.doc.length, joins);
  }

  // --- Scrolling -------------------------------------------------------------------------------

  private documentScrollTop(): number {
    return this.scroll.top(this.win!);
  }

  private documentScrollHeight(): number {
    this.documentText();
    return this.scroll.height(this.win!);
  }

  /// Scrolls the document to `top`, moving the window first when the rows there lie outside it.
  private scrollDocumentTo(top: number): void {
    this.documentText();
    const target = Math.max(0, Math.min(top, this.documentScrollHeight() - this.area.clientHeight));
    const { first, last } = this.rowsInView(target);
    if (!rowsWellInside(this.win!, first, last) && !this.host.busy()) {
      const selection = this.selection();
      this.place(windowAround(this.rows, first, last), target);
      this.show(selection);
      return;
    }
    this.scroll.setTop(this.win!, target);
  }

  /// The document's rows a view scrolled to `top` shows.
  private rowsInView(top: number): { first: number; last: number } {
    return this.scroll.rowsInView(this.win!.rows, top, this.host.metrics().paddingTop);
  }

  private rowPitch(): number {
    return this.host.metrics().lineHeight;
  }

  // --- Selection -------------------------------------------------------------------------------

  /// The selection in document offsets: the one kept past the window while
  /// the text area still shows its part inside, else the text area's own.
  private selection(): DocumentSelection {
    this.documentText();
    const win = this.win!;
    const start = win.start + (nativeStart.get!.call(this.area) as number);
    const end = win.start + (nativeEnd.get!.call(this.area) as number);
    const direction = ((nativeDirection.get!.call(this.area) as Direction | null) ?? "forward") as Direction;
    const wide = this.wide;
    if (wide) {
      const shownStart = win.start + toWindowOffset(win, wide.start);
      const shownEnd = win.start + toWindowOffset(win, wide.end);
      if (start === shownStart && end === shownEnd) return wide;
      // The engine moved the focus (Shift with a key, a drag): the anchor kept past the edge stays.
      const anchor = wide.direction === "backward" ? wide.end : wide.start;
      const shownAnchor = wide.direction === "backward" ? shownEnd : shownStart;
      const realAnchor = direction === "backward" ? end : start;
      const realFocus = direction === "backward" ? start : end;
      if (start !== end && realAnchor === shownAnchor) {
        this.wide = anchor <= realFocus ? { start: anchor, end: realFocus, direction: "forward" } : { start: realFocus, end: anchor, direction: "backward" };
        return this.wide;
      }
      this.wide = null;
    }
    return { start, end, direction };
  }

  private focusOf(selection: DocumentSelection): number {
    return selection.direction === "backward" ? selection.start : selection.end;
  }

  private select(start: number, end: number, direction: Direction): void {
    this.documentText();
    const length = this.doc.length;
    const a = Math.max(0, Math.min(length, Math.min(start, end)));
    const b = Math.max(0, Math.min(length, Math.max(start, end)));
    const selection: DocumentSelection = { start: a, end: b, direction: start > end ? "backward" : direction };
    const focusRow = this.rows.rowOf(this.focusOf(selection));
    if (!rowsWellInside(this.win!, focusRow, focusRow)) this.place(windowAround(this.rows, focusRow));
    this.show(selection);
  }

  /// Shows the part of a selection inside the window; keeps the selection when it reaches past it.
  private show(selection: DocumentSelection): void {
    const win = this.win!;
    this.wide = insideWindow(win, selection.start) && insideWindow(win, selection.end) ? null : selection;
    nativeSetSelectionRange.call(this.area, toWindowOffset(win, selection.start), toWindowOffset(win, selection.end), selection.direction);
  }

  // --- Edits -----------------------------------------------------------------------------------

  private replaceRange(replacement: string, start: number, end: number, mode: SelectionMode): void {
    this.documentText();
    const win = this.win!;
    const selection = this.selection();
    const a = Math.max(0, Math.min(start, end));
    const b = Math.min(this.doc.length, Math.max(start, end));
    // A replacement of many rows (an undone cut) is cut to a window again, as one outside it is.
    if (a >= win.start && b <= win.end && !this.wide && countLineBreaks(replacement) < WINDOW_ROWS / 2) {
      if (this.editInPlace(replacement, a - win.start, b - win.start)) this.show(selectionAfterRangeText(selection, a, b, replacement.length, mode));
      else nativeSetRangeText.call(this.area, replacement, a - win.start, b - win.start, mode);
      return;
    }
    const beforeLength = this.doc.length;
    this.doc = sliceText(this.doc, 0, a) + replacement + sliceText(this.doc, b, this.doc.length);
    this.noteJoins(cutsAfterReplace(this.joins, beforeLength, a, b, replacement.length));
    this.rows = carryRowIndex(this.rows, this.doc, { beforeStart: a, beforeEnd: b, insertedText: replacement });
    adoptRowIndex(this.rows);
    this.version++;
    this.lastChange = null;
    const next = selectionAfterRangeText(selection, a, b, replacement.length, mode);
    this.wide = null;
    this.place(windowAround(this.rows, this.rows.rowOf(this.focusOf(next))));
    this.show(next);
  }

  /// Replaces from..to of the window's text as typing does, when the text
  /// area has the focus and the change stays within a row: the engine then
  /// edits its text in place, where a range replacement (`setRangeText`)
  /// gives it a new text to lay out whole. The engine's input events for it
  /// are kept from the editor, which makes the change itself. False when not
  /// done so.
  private editInPlace(replacement: string, from: number, to: number): boolean {
    if (document.activeElement !== this.area || this.host.busy() || !editsInPlace(replacement, this.written.slice(from, to))) return false;
    const expected = this.written.slice(0, from) + replacement + this.written.slice(to);
    nativeSetSelectionRange.call(this.area, from, to);
    this.editingInPlace = true;
    try {
      document.execCommand("insertText", false, replacement);
    } finally {
      this.editingInPlace = false;
    }
    // Whatever the engine made of it, the window holds the replacement.
    if ((nativeValue.get!.call(this.area) as string) !== expected) nativeValue.set!.call(this.area, expected);
    this.documentText();
    return true;
  }

  // --- Input that reaches past the window ------------------------------------------------------

  private keyDown(event: KeyboardEvent): void {
    if (!this.win || event.defaultPrevented || event.isComposing) return;
    const primary = event.ctrlKey || event.metaKey;
    if (primary && !event.altKey && (event.key === "Home" || event.key === "End")) {
      // The engine would stop at the window's edge.
      event.preventDefault();
      const selection = this.selection();
      const target = event.key === "Home" ? 0 : this.doc.length;
      if (event.shiftKey) {
        const anchor = selection.direction === "backward" ? selection.end : selection.start;
        this.select(Math.min(anchor, target), Math.max(anchor, target), target < anchor ? "backward" : "forward");
      } else this.select(target, target, "none");
      this.revealFocus();
      this.area.dispatchEvent(new Event("select"));
    } else if (!primary && !event.altKey && (event.key === "PageDown" || event.key === "PageUp")) {
      // The text area scrolls only within its window, where the engine's page keys do nothing.
      event.preventDefault();
      this.page(event.key === "PageDown" ? 1 : -1, event.shiftKey);
    } else if (primary && !event.altKey && !event.shiftKey && event.key.toLowerCase() === "a") {
      event.preventDefault();
      this.select(0, this.doc.length, "forward");
      this.area.dispatchEvent(new Event("select"));
    } else if (this.wide && !primary && !event.altKey && typesText(event) && !this.host.busy()) {
      // A key typed at a selection outside the window (the view was scrolled
      // away from it) brings the window to it first, so the engine types
      // there as anywhere else; only a selection longer than a window is
      // replaced from outside it (see beforeInput).
      const selection = this.wide;
      const first = this.rows.rowOf(selection.start);
      const last = this.rows.rowOf(selection.end);
      if (last - first >= WINDOW_ROWS / 2) return;
      // The view comes with it: the focus's row a third down the view.
      const top = this.focusTop(selection) - this.area.clientHeight / 3;
      this.place(windowAround(this.rows, first, last), Math.max(0, top));
      this.show(selection);
    }
  }

  /// Moves the caret (or the selection's focus) a page up or down at the same
  /// character index of its row, and the view with it.
  private page(direction: 1 | -1, extend: boolean): void {
    const pitch = this.rowPitch();
    const rows = Math.max(1, Math.floor(this.area.clientHeight / pitch) - 1);
    const selection = this.selection();
    const focus = this.focusOf(selection);
    const anchor = selection.direction === "backward" ? selection.end : selection.start;
    const row = this.rows.rowOf(focus);
    const column = focus - this.rows.rowStart(row);
    const target = Math.max(1, Math.min(this.win!.rows, row + direction * rows));
    let offset = Math.min(this.rows.rowStart(target) + column, this.rows.rowEnd(target));
    // Never between the two halves of a character outside the Basic Multilingual Plane (read through a slice, see above).
    const code = this.doc.slice(offset, offset + 1).charCodeAt(0);
    if (code >= 0xdc00 && code <= 0xdfff && offset > 0) offset--;
    const scroll = this.documentScrollTop() + direction * rows * pitch;
    if (extend) this.select(Math.min(anchor, offset), Math.max(anchor, offset), offset < anchor ? "backward" : "forward");
    else this.select(offset, offset, "none");
    this.area.scrollTop = scroll;
    this.revealFocus();
    this.area.dispatchEvent(new Event("select"));
  }

  /// Where the row of a selection's focus lies in the document's scroll range (rows are one pitch each here).
  private focusTop(selection: DocumentSelection): number {
    return this.host.metrics().paddingTop + (this.rows.rowOf(this.focusOf(selection)) - 1) * this.rowPitch();
  }

  /// Scrolls the focus of the selection into view.
  private revealFocus(): void {
    const pitch = this.rowPitch();
    const top = this.focusTop(this.selection());
    const view = this.area.clientHeight;
    const scroll = this.documentScrollTop();
    if (top < scroll) this.area.scrollTop = top;
    else if (top + pitch > scroll + view) this.area.scrollTop = top + 2 * pitch - view;
  }

  private beforeInput(event: InputEvent): void {
    if (this.win && this.wide) replaceWideSelection(event, this.wide, this.host.replace);
  }

  private copy(event: ClipboardEvent, cut: boolean): void {
    if (this.win && this.wide) copyWideSelection(event, this.wide, this.doc, cut, this.host.replace);
  }

  // --- Moving the window -----------------------------------------------------------------------

  private scheduleMove(): void {
    if (!this.win || this.moveFrame !== null) return;
    this.moveFrame = requestAnimationFrame(() => {
      this.moveFrame = null;
      this.moveIfNeeded();
    });
  }

  /// Moves the window when the view or the caret has come near an edge.
  private moveIfNeeded(): void {
    if (!this.win || this.host.busy()) return;
    this.documentText();
    const win = this.win;
    const { first: firstVisible, last: lastVisible } = this.rowsInView(this.documentScrollTop());
    const selection = this.selection();
    const focusRow = this.rows.rowOf(this.focusOf(selection));
    const focusInView = focusRow >= firstVisible && focusRow <= lastVisible;
    if (rowsWellInside(win, firstVisible, lastVisible) && (!focusInView || rowsWellInside(win, focusRow, focusRow))) return;
    this.place(windowAround(this.rows, firstVisible, lastVisible));
    this.show(selection);
  }
}
