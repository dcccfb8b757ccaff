/// The text area in the scroll mode holds each very long row of the document
/// as a slice of itself: around the selection's ends in it, else around the
/// columns in view. It holds a window of rows around the caret or the view
/// (all of a short document) and scrolls within it as light mode's window
/// does (window-scroll.ts), its own scroll bar hidden: the rows above and
/// below count a row pitch each. The engine lays out a text area's whole
/// text on every change, so a row of megabytes, or ten thousand rows of
/// code, would cost that much on each; and a text area that scrolls by
/// itself through a thousand rows makes every painted frame several times
/// dearer, even when nothing in it changed. Rows stay rows, so the text area scrolls as the document does;
/// its glyphs are not shown there, the layers draw the text.
/// Readers of the text area see the whole document: the text window turns
/// its value, selection, range replacement and vertical scroll into
/// document terms here.
/// A selection that reaches into a cut is kept here; the text area shows
/// the part of it that it holds.
import { changeBetween } from "../text-change.ts";
import { documentOffset, editHeldIn, heldExactlyIn, heldOffset, heldText, shiftCuts, type HeldLayout, type HeldWindow } from "../row-cuts.ts";
import { cellsBefore, columnsInView, LONG_ROW, rowSlice, SLICE_MARGIN, SLICE_MAX_SHOWN, type RowSlice } from "../row-slice.ts";
import { countLineBreaks, rowCount, rowEndOffset, rowIndex, rowOfOffset, rowStartOffset, seedRowIndex, type RowIndex } from "../rows.ts";
import { rowsWellInside, windowAround, WINDOW_ROWS, type RowWindow, type WindowRows } from "../row-window.ts";
import { nextCharacter, offsetRowsAway, pageRows, previousCharacter } from "../caret-moves.ts";
import { copyWideSelection, replaceWideSelection, selectionAfterRangeText, type Direction, type DocumentSelection } from "../input-text.ts";
import type { HeldCuts, WindowScrolling } from "./parts.ts";


/// The text area's own value, selection and width, beneath the overrides
/// that give readers the document.
class NativeTextArea {
  private static proto = HTMLTextAreaElement.prototype;
  private static value = Object.getOwnPropertyDescriptor(NativeTextArea.proto, "value")!;
  private static start = Object.getOwnPropertyDescriptor(NativeTextArea.proto, "selectionStart")!;
  private static end = Object.getOwnPropertyDescriptor(NativeTextArea.proto, "selectionEnd")!;
  private static direction = Object.getOwnPropertyDescriptor(NativeTextArea.proto, "selectionDirection")!;
  private static width = Object.getOwnPropertyDescriptor(Element.prototype, "scrollWidth")!;

  constructor(private area: HTMLTextAreaElement) {}

  value(): string {
    return NativeTextArea.value.get!.call(this.area) as string;
  }

  setValue(text: string): void {
    NativeTextArea.value.set!.call(this.area, text);
  }

  selection(): DocumentSelection {
    const area = this.area;
    return {
      start: NativeTextArea.start.get!.call(area) as number,
      end: NativeTextArea.end.get!.call(area) as number,
      direction: ((NativeTextArea.direction.get!.call(area) as Direction | null) ?? "forward") as Direction,
    };
  }

  setSelection(start: number, end: number, direction: Direction): void {
    HTMLTextAreaElement.prototype.setSelectionRange.call(this.area, start, end, direction);
  }

  setRangeText(replacement: string, start: number, end: number, mode: SelectionMode): void {
    HTMLTextAreaElement.prototype.setRangeText.call(this.area, replacement, start, end, mode);
  }

  scrollWidth(): number {
    return NativeTextArea.width.get!.call(this.area) as number;
  }
}

export interface TextCutsHost {
  busy(): boolean;
  /// Several carets take their own keys.
  severalCarets(): boolean;
  /// False in the wrap mode, where a row's wrapped height needs all of it.
  cutting(): boolean;
  metrics(): { characterWidth: number; tabSize: number; paddingLeft: number; paddingRight: number; lineHeight: number; paddingTop: number };
  /// The horizontal view: its left edge in px and its width.
  view(): { left: number; width: number };
  replace(start: number, end: number, text: string): void;
}

/// Rows the window holds. Every held row costs the engine's layout of the
/// text area on each change of it (a move of the window, a catch-up after
/// typing), while the caret-line editor takes the keys.
const HELD_ROWS = 600;

const WHOLE: HeldLayout = { window: null, cuts: [], length: 0 };

/// The window after an edit inside it of document offsets [start, end) of `before`.
function windowAfterEdit(window: HeldWindow, before: string, start: number, end: number, inserted: string): HeldWindow {
  return { ...window, end: window.end + inserted.length - (end - start), last: window.last + countLineBreaks(inserted) - countLineBreaks(before, start, end) };
}

/// Keys that may reach past what the text area holds.
const CUT_KEYS = new Set(["Home", "End", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp", "PageDown", "Backspace", "Delete", "a", "A"]);

export class TextCuts implements HeldCuts {
  active = false;
  private doc = "";
  private layout: HeldLayout = WHOLE;
  /// The held text as last written into the text area or read from it.
  private written = "";
  /// A selection that reaches into a cut, in document offsets.
  private wide: DocumentSelection | null = null;
  /// The widest row the text area does not hold whole, in px, as of the last cutting.
  private widestAway = 0;
  /// The widest cut row, in px, for the document it was measured in.
  private widest = { text: "", px: 0 };
  private moveFrame: number | null = null;

  private native: NativeTextArea;

  constructor(private area: HTMLTextAreaElement, private host: TextCutsHost, private scroll: WindowScrolling) {
    this.native = new NativeTextArea(area);
    area.addEventListener("keydown", (event) => this.keyDown(event), true);
    area.addEventListener("beforeinput", (event) => this.beforeInput(event), true);
    area.addEventListener("copy", (event) => this.copy(event, false), true);
    area.addEventListener("cut", (event) => this.copy(event, true), true);
    area.addEventListener("scroll", () => {
      if (this.active && this.layout.window) this.scheduleMove();
    }, { passive: true });
    document.addEventListener("selectionchange", () => {
      if (this.active && document.activeElement === area) this.scheduleMove();
    });
  }

  /// Gives the text area a document: in the scroll mode held as a window of
  /// rows (each very long row cut), else whole.
  load(text: string, at?: number): void {
    this.wide = null;
    if (!this.host.cutting()) {
      this.release();
      if (this.native.value() !== text) this.native.setValue(text);
      return;
    }
    // Without `at`, the caret the text area has now: another document's when a tab is entered.
    const focus = at ?? (this.active ? this.focusOf(this.selection()) : this.native.selection().end);
    this.active = true;
    this.doc = text;
    this.recut([Math.min(focus, text.length)], false);
  }

  /// The document, with what the engine changed in the held text since it was last read.
  documentText(): string {
    const now = this.native.value();
    if (now === this.written) return this.doc;
    const change = changeBetween(this.written, now);
    this.written = now;
    if (!change) return this.doc;
    const layout = this.layout;
    // A removal keeps the cut text at its edges: deleting the line break
    // before a row held in part joins the rows and loses nothing of either.
    const removal = change.beforeEnd > change.beforeStart;
    const start = documentOffset(layout, change.beforeStart, removal ? "start" : undefined);
    const end = Math.max(start, documentOffset(layout, change.beforeEnd, removal ? "end" : undefined));
    const before = this.doc;
    this.doc = before.slice(0, start) + change.insertedText + before.slice(end);
    seedRowIndex(before, this.doc, { beforeStart: start, beforeEnd: end, insertedText: change.insertedText });
    const delta = change.insertedText.length - (end - start);
    const cuts = layout.cuts.filter((cut) => cut.at + cut.length <= start || cut.at >= end).map((cut) => (cut.at >= end ? { ...cut, at: cut.at + delta } : cut));
    const window = layout.window;
    const moved = window && windowAfterEdit(window, before, start, end, change.insertedText);
    this.layout = { window: moved, cuts, length: layout.length + change.insertedText.length - (change.beforeEnd - change.beforeStart) };
    return this.doc;
  }

  /// The text area's full width: rows not held whole count by their cells.
  scrollWidth(): number {
    const doc = this.documentText();
    if (this.widest.text !== doc) {
      const m = this.host.metrics();
      let cells = 0;
      let last = 0;
      for (const cut of this.layout.cuts) {
        const row = rowOfOffset(doc, cut.at);
        if (row === last) continue;
        last = row;
        const start = rowStartOffset(doc, row);
        const end = rowEndOffset(doc, row);
        cells = Math.max(cells, cellsBefore(doc.slice(start, end), end - start, m.tabSize));
      }
      this.widest = { text: doc, px: cells ? m.paddingLeft + m.paddingRight + cells * m.characterWidth : 0 };
    }
    return Math.max(this.native.scrollWidth(), this.widestAway, this.widest.px);
  }

  // --- Cutting ------------------------------------------------------------------------------------

  /// Holds the rows anew: rows holding one of `points` around them, the others
  /// around the view; of a document of many rows, the window around the last
  /// point, or around the view (scrolled to `viewTop` when given) when there
  /// is none. `keepView`: the view stays on the rows it shows (a new
  /// document's view is put in place by its loader).
  private recut(points: number[], keepView = true, viewTop?: number): void {
    // The view stays on the document's rows it shows, however the held rows move under it.
    const top = viewTop ?? (keepView ? this.area.scrollTop : null);
    const selection = this.wide ?? (this.written ? this.selection() : null);
    const m = this.host.metrics();
    // The view is read only for a long row held in part away from the points:
    // reading it makes the engine lay out whatever changed before this.
    let view: { left: number; width: number } | null = null;
    const keep = (rowText: string, rowStart: number): RowSlice => {
      const inRow = points.filter((p) => p >= rowStart && p <= rowStart + rowText.length).map((p) => p - rowStart);
      if (inRow.length) {
        const low = Math.min(...inRow);
        const high = Math.max(...inRow);
        if (high - low <= SLICE_MAX_SHOWN) return rowSlice(rowText, low, high)!;
        return rowSlice(rowText, inRow[inRow.length - 1], inRow[inRow.length - 1])!;
      }
      view ??= this.host.view();
      const { from, to } = columnsInView(rowText, view.left, view.width, m.characterWidth, m.tabSize);
      return rowSlice(rowText, from, to)!;
    };
    const window = this.windowFor(points, viewTop);
    const { held, layout } = heldText(this.doc, window, keep);
    this.layout = layout;
    this.widestAway = this.widestOutside(window);
    if (held !== this.written) {
      const change = changeBetween(this.written, held);
      if (change && this.written) this.native.setRangeText(change.insertedText, change.beforeStart, change.beforeEnd, "preserve");
      else this.native.setValue(held);
      this.written = held;
    }
    this.scroll.hold(window !== null);
    if (selection) this.show(selection);
    if (window && top !== null) this.scroll.setTop(this.windowRows()!, top);
  }

  /// Leaves the text area to another holder (light mode's window): nothing held, its own scroll.
  release(): void {
    this.active = false;
    this.wide = null;
    this.doc = "";
    this.layout = WHOLE;
    this.written = "";
    this.scroll.hold(false);
  }

  /// The held window's rows, while the text area scrolls within it.
  private windowRows(): WindowRows | null {
    const window = this.layout.window;
    return window && { firstRow: window.first, lastRow: window.last, rows: rowCount(this.doc) };
  }

  /// Whether the text area holds a window of rows and scrolls within it.
  get windowed(): boolean {
    return this.active && this.layout.window !== null;
  }

  /// The document's scroll position.
  scrollTop(): number {
    this.documentText();
    return this.scroll.top(this.windowRows()!);
  }

  /// The document's scroll range.
  scrollHeight(): number {
    this.documentText();
    return this.scroll.height(this.windowRows()!);
  }

  /// Scrolls the document to `top`, holding the rows there first when they lie outside the window.
  scrollTo(top: number): void {
    this.documentText();
    const target = Math.max(0, Math.min(top, this.scrollHeight() - this.area.clientHeight));
    const window = this.layout.window!;
    const view = this.rowsInView(target);
    if (!rowsWellInside(this.rowWindow(window), view.first, view.last) && !this.host.busy()) {
      this.recut([], true, target);
      return;
    }
    this.scroll.setTop(this.windowRows()!, target);
  }

  /// The window of rows to hold: around the last point, or the rows in view.
  private windowFor(points: number[], viewTop?: number): HeldWindow {
    const doc = this.doc;
    const { first, last } = points.length ? { first: rowOfOffset(doc, points[points.length - 1]), last: rowOfOffset(doc, points[points.length - 1]) } : this.rowsInView(viewTop);
    const around = windowAround(rowIndex(doc), first, last, HELD_ROWS);
    return { first: around.firstRow, last: around.lastRow, start: around.start, end: around.end };
  }

  /// The document's rows a view scrolled to `top` (else where it is) shows; every row is one line here.
  private rowsInView(top = this.area.scrollTop): { first: number; last: number } {
    return this.scroll.rowsInView(rowCount(this.doc), top, this.host.metrics().paddingTop);
  }

  /// The widest row outside a window, in px (none when the window holds every
  /// row). The last two answers are kept: switching between two tabs holds
  /// each at the same window again, and the rows are read only for a change.
  /// An answer is kept for the document's row split, which is made for one
  /// text: comparing two distinct texts of one length would cost their length.
  private widestOutside(window: HeldWindow | null): number {
    if (!window) return 0;
    const m = this.host.metrics();
    const rows = rowIndex(this.doc);
    const key = [window.first, window.last, m.tabSize, m.characterWidth, m.paddingLeft, m.paddingRight].join("|");
    const kept = this.widestAwayKept.find((entry) => entry.rows === rows && entry.length === this.doc.length && entry.key === key);
    if (kept) return kept.px;
    const px = this.measureWidestOutside(window);
    this.widestAwayKept = [{ rows, length: this.doc.length, key, px }, ...this.widestAwayKept.slice(0, 1)];
    return px;
  }

  private widestAwayKept: { rows: RowIndex; length: number; key: string; px: number }[] = [];

  private measureWidestOutside(window: HeldWindow): number {
    const m = this.host.metrics();
    const doc = this.doc;
    const starts = rowIndex(doc).starts;
    let cells = 0;
    const measure = (from: number, to: number) => {
      for (let i = from; i < to; i++) {
        const start = starts[i];
        const end = i + 1 < starts.length ? starts[i + 1] - 1 : doc.length;
        // A row is at least as wide as its characters and at most tabSize times that.
        if ((end - start) * m.tabSize <= cells) continue;
        cells = Math.max(cells, cellsBefore(doc.slice(start, end), end - start, m.tabSize));
      }
    };
    measure(0, window.first - 1);
    measure(window.last, starts.length);
    return cells ? m.paddingLeft + m.paddingRight + cells * m.characterWidth : 0;
  }

  /// Whether an offset lies held with a margin from any cut, or at the row's
  /// own edge, on a row well inside the window.
  private heldWell(offset: number): boolean {
    const { window, cuts } = this.layout;
    if (!heldExactlyIn(this.layout, offset)) return false;
    if (window) {
      const row = rowOfOffset(this.doc, offset);
      if (!rowsWellInside(this.rowWindow(window), row, row)) return false;
    }
    return cuts.every((cut) => offset < cut.at - SLICE_MARGIN / 2 || offset > cut.at + cut.length + SLICE_MARGIN / 2 || !this.sameRow(cut.head ? cut.at + cut.length : cut.at, offset));
  }

  private rowWindow(window: HeldWindow): RowWindow {
    return { firstRow: window.first, lastRow: window.last, rows: rowCount(this.doc), start: window.start, end: window.end };
  }

  private sameRow(a: number, b: number): boolean {
    return rowOfOffset(this.doc, a) === rowOfOffset(this.doc, b);
  }

  // --- Selection ----------------------------------------------------------------------------------

  /// The selection in document offsets: the one kept past a cut while the
  /// text area still shows its part, else the text area's own.
  selection(): DocumentSelection {
    this.documentText();
    const own = this.native.selection();
    const start = documentOffset(this.layout, own.start);
    const end = documentOffset(this.layout, own.end);
    const wide = this.wide;
    if (wide) {
      const shownStart = heldOffset(this.layout, wide.start);
      const shownEnd = heldOffset(this.layout, wide.end);
      if (own.start === shownStart && own.end === shownEnd) return wide;
      // The engine moved the focus (Shift with a key, a drag): the anchor kept in a cut stays.
      const anchor = wide.direction === "backward" ? wide.end : wide.start;
      const shownAnchor = wide.direction === "backward" ? shownEnd : shownStart;
      const ownAnchor = own.direction === "backward" ? own.end : own.start;
      const focus = own.direction === "backward" ? start : end;
      if (own.start !== own.end && ownAnchor === shownAnchor) {
        this.wide = anchor <= focus ? { start: anchor, end: focus, direction: "forward" } : { start: focus, end: anchor, direction: "backward" };
        return this.wide;
      }
      this.wide = null;
    }
    return { start, end, direction: own.direction };
  }

  private focusOf(selection: DocumentSelection): number {
    return selection.direction === "backward" ? selection.start : selection.end;
  }

  select(start: number, end: number, direction: Direction): void {
    this.documentText();
    const length = this.doc.length;
    const a = Math.max(0, Math.min(length, Math.min(start, end)));
    const b = Math.max(0, Math.min(length, Math.max(start, end)));
    const selection: DocumentSelection = { start: a, end: b, direction: start > end ? "backward" : direction };
    const anchor = selection.direction === "backward" ? b : a;
    const focus = this.focusOf(selection);
    if (!this.host.busy() && (!this.heldWell(focus) || !heldExactlyIn(this.layout, anchor))) {
      this.wide = null;
      this.recut([anchor, focus]);
    }
    this.show(selection);
  }

  /// Shows the part of a selection the text area holds; keeps the selection when it reaches into a cut.
  private show(selection: DocumentSelection): void {
    const layout = this.layout;
    const exact = heldExactlyIn(layout, selection.start) && heldExactlyIn(layout, selection.end) && editHeldIn(layout, selection.start, selection.end);
    this.wide = exact ? null : selection;
    this.native.setSelection(heldOffset(layout, selection.start), heldOffset(layout, selection.end), selection.direction);
  }

  // --- Edits --------------------------------------------------------------------------------------

  /// Replaces a range in document offsets; also when the text area holds
  /// the whole document and the replacement brings a very long row or many rows.
  replaceRange(replacement: string, start: number, end: number, mode: SelectionMode): void {
    if (!this.active) {
      this.doc = this.native.value();
      this.layout = WHOLE;
      this.written = this.doc;
    } else this.documentText();
    const selection = this.active ? this.selection() : this.native.selection();
    const a = Math.max(0, Math.min(start, end));
    const b = Math.min(this.doc.length, Math.max(start, end));
    const layout = this.layout;
    if (editHeldIn(layout, a, b) && !this.wide && replacement.length <= LONG_ROW && (!layout.window || countLineBreaks(replacement) <= WINDOW_ROWS)) {
      const heldStart = heldOffset(layout, a);
      const heldEnd = heldOffset(layout, b);
      this.native.setRangeText(replacement, heldStart, heldEnd, mode);
      this.written = this.native.value();
      const before = this.doc;
      this.doc = before.slice(0, a) + replacement + before.slice(b);
      seedRowIndex(before, this.doc, { beforeStart: a, beforeEnd: b, insertedText: replacement });
      const delta = replacement.length - (b - a);
      const window = layout.window && windowAfterEdit(layout.window, before, a, b, replacement);
      this.layout = { window, cuts: shiftCuts(layout.cuts, a, b, replacement.length), length: layout.length + replacement.length - (heldEnd - heldStart) };
      return;
    }
    this.doc = this.doc.slice(0, a) + replacement + this.doc.slice(b);
    const next = selectionAfterRangeText(selection, a, b, replacement.length, mode);
    this.wide = null;
    // The rows are held anew for the new document.
    const doc = this.doc;
    this.layout = WHOLE;
    this.written = "";
    this.load(doc);
    if (this.active) this.select(next.start, next.end, next.direction);
    else this.native.setSelection(next.start, next.end, next.direction);
  }

  // --- Keys that reach past a cut -----------------------------------------------------------------

  private keyDown(event: KeyboardEvent): void {
    if (!this.active || event.defaultPrevented || event.isComposing || !CUT_KEYS.has(event.key) || this.host.busy() || this.host.severalCarets()) return;
    const primary = event.ctrlKey || event.metaKey;
    const selection = this.selection();
    const focus = this.focusOf(selection);
    const anchor = selection.direction === "backward" ? selection.end : selection.start;
    const empty = selection.start === selection.end;
    const doc = this.doc;
    const rowStart = rowStartOffset(doc, rowOfOffset(doc, focus));
    const rowEnd = rowEndOffset(doc, rowOfOffset(doc, focus));
    const longRow = rowEnd - rowStart > LONG_ROW;
    let target: number | null = null;
    let scrollRows = 0;
    const key = event.key;
    if (primary && !event.altKey && (key === "Home" || key === "End")) target = key === "Home" ? 0 : doc.length;
    else if (!primary && !event.altKey && this.layout.window && (key === "PageUp" || key === "PageDown")) {
      // The text area scrolls only within its window, where the engine's page keys stop at its edge.
      scrollRows = (key === "PageUp" ? -1 : 1) * pageRows(this.area.clientHeight, this.host.metrics().lineHeight);
      target = offsetRowsAway(doc, focus, scrollRows);
    }
    else if (primary && !event.altKey && !event.shiftKey && key.toLowerCase() === "a") {
      event.preventDefault();
      this.select(0, doc.length, "forward");
      this.area.dispatchEvent(new Event("select"));
      return;
    } else if (!primary && !event.altKey && longRow && (key === "Home" || key === "End")) target = key === "Home" ? rowStart : rowEnd;
    else if (!primary && !event.altKey && (key === "ArrowUp" || key === "ArrowDown")) {
      const next = offsetRowsAway(doc, focus, key === "ArrowUp" ? -1 : 1);
      // Rows held whole keep the engine's own moves.
      if (longRow || rowEndOffset(doc, rowOfOffset(doc, next)) - rowStartOffset(doc, rowOfOffset(doc, next)) > LONG_ROW) target = next;
    } else if (!primary && !event.altKey && longRow && (key === "ArrowLeft" || key === "ArrowRight") && (empty || event.shiftKey)) {
      const next = key === "ArrowLeft" ? previousCharacter(doc, focus) : nextCharacter(doc, focus);
      // At the edge of a slice the engine would stop or step over a cut.
      if (next !== focus && !editHeldIn(this.layout, Math.min(focus, next), Math.max(focus, next))) target = next;
    } else if (!primary && !event.altKey && !event.shiftKey && empty && longRow && (key === "Backspace" || key === "Delete")) {
      const from = key === "Backspace" ? previousCharacter(doc, focus) : focus;
      const to = key === "Backspace" ? focus : nextCharacter(doc, focus);
      if (from !== to && !editHeldIn(this.layout, from, to)) {
        event.preventDefault();
        event.stopImmediatePropagation();
        this.host.replace(from, to, "");
      }
      return;
    }
    if (target === null) return;
    event.preventDefault();
    const top = this.area.scrollTop;
    if (event.shiftKey) this.select(Math.min(anchor, target), Math.max(anchor, target), target < anchor ? "backward" : "forward");
    else this.select(target, target, "none");
    if (scrollRows) this.area.scrollTop = top + scrollRows * this.host.metrics().lineHeight;
    this.area.dispatchEvent(new Event("select"));
  }

  private beforeInput(event: InputEvent): void {
    if (this.active && this.wide && !this.host.severalCarets()) replaceWideSelection(event, this.wide, this.host.replace);
  }

  private copy(event: ClipboardEvent, cut: boolean): void {
    if (this.active && this.wide) copyWideSelection(event, this.wide, this.doc, cut, this.host.replace);
  }

  // --- Moving the slices --------------------------------------------------------------------------

  private scheduleMove(): void {
    if (this.moveFrame !== null) return;
    this.moveFrame = requestAnimationFrame(() => {
      this.moveFrame = null;
      if (!this.active || this.host.busy()) return;
      const selection = this.selection();
      const focus = this.focusOf(selection);
      const window = this.layout.window;
      if (window) {
        // Rows scrolled to are held, whether or not the caret is among them.
        const view = this.rowsInView();
        const focusRow = rowOfOffset(this.doc, focus);
        if (focusRow < view.first || focusRow > view.last) {
          if (!rowsWellInside(this.rowWindow(window), view.first, view.last)) this.recut([]);
          return;
        }
      }
      if (!this.heldWell(focus)) this.select(selection.start, selection.end, selection.direction);
    });
  }
}
