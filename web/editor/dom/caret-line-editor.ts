/// The caret-line editor: a one-row text area laid over the caret's row in
/// the scroll mode, with the editing-line layer showing the row coloured
/// beneath it, its selection band and whitespace marks.
import type { EditorParts, CaretLineEditor as CaretLineEditorPart } from "./parts.ts";
import { colouringContext, lightMode, scanningLanguage } from "../document-language.ts";
import { keptFor, versionOf } from "../text-version.ts";
import { rowCount, rowEndOffset, rowOfOffset, rowStartOffset } from "../rows.ts";
import { buildRowHtml, indentGuideHtml, indentWidth } from "../row-html.ts";
import { colourRow } from "../colouring.ts";
import { decorationsInRange } from "../decorations.ts";
import { rowsOf } from "./row-list.ts";
import { boundaryX } from "./boundaries.ts";
import { cellsBefore, LONG_ROW, rowSlice, sliceHolds, slicedRowHtml, SLICE_MAX_SHOWN } from "../row-slice.ts";
import { escapeHtml } from "../row-html.ts";

export const CARET_LINE_INSET = 4;

export class CaretLineEditor implements CaretLineEditorPart {
  start: number | null = null;
  end: number | null = null;
  rowStart: number | null = null;
  private row = 0;
  /// How far right of the row's start the held text begins, in px (a slice of a very long row).
  private gapPx = 0;
  selection: { start: number; end: number } | null = null;
  /// The text and selection it was last shown for, while it stays so.
  private shownFor: { text: string; version: number; start: number; end: number } | null = null;

  constructor(private parts: Pick<EditorParts, "dispatcher" | "el" | "features" | "host" | "input" | "layout" | "metrics" | "painter" | "scans" | "textArea" | "views">) {}

  private get el() {
    return this.parts.el;
  }

  noteEdit(): void {
    if (this.start !== null) this.end = this.start + this.el.caretLineInput.value.length;
  }

  shown(): boolean {
    return this.start !== null && !this.el.caretLineInput.hidden;
  }

  /// Whether it is shown, as drawn, for this text and selection (a selection
  /// read back after the editor's own edit, which needs no second drawing).
  showsAlready(text: string, start: number, end: number): boolean {
    const shown = this.shownFor;
    const a = Math.min(start, end);
    const b = Math.max(start, end);
    const tab = this.parts.host.activeTab();
    if (shown === null || !tab || !this.shown() || shown.start !== a || shown.end !== b || !keptFor(shown, text, versionOf(tab))) return false;
    // Showing it again would take the focus from the text area and put the selection in it.
    const input = this.el.caretLineInput;
    return document.activeElement !== this.el.editor && input.selectionStart === a - this.start! && input.selectionEnd === b - this.start!;
  }

  private canShow(): boolean {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || lightMode(parts.host.activeTab())) return false;
    if (parts.painter.pasteRenderPending(tab.id)) return false;
    if (parts.features.caretCount() >= 2) return false;
    if (parts.layout.wrapMode() && !parts.input.composing) return false;
    if (parts.host.previewShown()) return false;
    // A search match shown as the text area's selection stays in view there.
    if (this.el.editor.dataset.searchHighlightActive === "true") return false;
    return true;
  }

  /// Places and shows the editor for the selection, or hides it.
  show(text: string, selectionStart?: number, selectionEnd?: number): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || !this.canShow()) {
      this.hide();
      return;
    }
    const a = Math.min(selectionStart ?? tab.selectionStart, selectionEnd ?? tab.selectionEnd);
    const b = Math.max(selectionStart ?? tab.selectionStart, selectionEnd ?? tab.selectionEnd);
    const row = rowOfOffset(text, b);
    const rowStart = rowStartOffset(text, row);
    const rowEnd = rowEndOffset(text, row);
    if (a < rowStart) {
      this.hide();
      return;
    }
    // A very long row is held in part: a slice around the selection, kept
    // while the selection stays well inside it.
    let shownStart = rowStart;
    let shownEnd = rowEnd;
    if (rowEnd - rowStart > LONG_ROW && !parts.layout.wrapMode()) {
      if (b - a > SLICE_MAX_SHOWN) {
        this.hide();
        return;
      }
      const kept = this.start !== null && this.end !== null && this.rowStart === rowStart && this.end <= rowEnd
        && sliceHolds({ start: this.start - rowStart, end: this.end - rowStart }, a - rowStart, b - rowStart, rowEnd - rowStart);
      if (kept) {
        shownStart = this.start!;
        shownEnd = this.end!;
      } else {
        const slice = rowSlice(text.slice(rowStart, rowEnd), a - rowStart, b - rowStart)!;
        shownStart = rowStart + slice.start;
        shownEnd = rowStart + slice.end;
      }
    }
    if (this.start !== null && this.rowStart !== rowStart) this.commitRow(text);
    const editor = this.el.editor;
    const input = this.el.caretLineInput;
    const hadFocus = document.activeElement === editor || document.activeElement === input;
    const m = parts.metrics.get();
    this.gapPx = shownStart === rowStart ? 0 : cellsBefore(text.slice(rowStart, shownStart), shownStart - rowStart, m.tabSize) * m.characterWidth;
    this.start = shownStart;
    this.end = shownEnd;
    this.rowStart = rowStart;
    this.row = row;
    this.place(text);
    const shownText = text.slice(shownStart, shownEnd);
    if (input.value !== shownText) input.value = shownText;
    input.hidden = false;
    this.alignHorizontally();
    this.refreshEditingLineLayer(text);
    this.drawWhitespace(shownStart === rowStart ? shownText : "");
    const backward = editor.selectionDirection === "backward" && a !== b;
    input.setSelectionRange(a - shownStart, b - shownStart, backward ? "backward" : "forward");
    this.selection = { start: a, end: b };
    if (hadFocus && document.activeElement !== input) input.focus({ preventScroll: true });
    this.drawSelectionSurface();
    this.shownFor = { text, version: versionOf(tab), start: a, end: b };
  }

  /// Shows the editor over a row with a preview text, without focusing it (composition in the text area).
  showPreview(rowText: string, rowStart: number, row: number): void {
    const input = this.el.caretLineInput;
    this.shownFor = null;
    this.start = rowStart;
    this.end = rowStart + rowText.length;
    this.rowStart = rowStart;
    this.gapPx = 0;
    this.row = row;
    const tab = this.parts.host.activeTab();
    if (!tab) return;
    this.place(tab.text);
    input.value = rowText;
    input.hidden = false;
    this.alignHorizontally();
    this.el.editingLine.hidden = true;
    this.el.whitespaceLayer.hidden = true;
    this.el.selectionSurface.hidden = true;
  }

  private place(text: string): void {
    const parts = this.parts;
    const m = parts.metrics.get();
    const editor = this.el.editor;
    const input = this.el.caretLineInput;
    let top = m.paddingTop + (this.row - 1) * m.lineHeight - editor.scrollTop;
    let height = m.lineHeight;
    if (parts.layout.wrapMode()) {
      const geometry = parts.layout.rowGeometry(text, this.row);
      top = geometry.top - editor.scrollTop;
      height = Math.max(m.lineHeight, input.scrollHeight);
    }
    input.style.top = `${top}px`;
    input.style.height = `${height}px`;
    input.style.minHeight = `${height}px`;
    input.style.lineHeight = `${m.lineHeight}px`;
    input.style.width = `${Math.max(editor.clientWidth - m.paddingLeft - m.paddingRight + 2 * CARET_LINE_INSET, 9)}px`;
  }

  /// The editor scrolls internally to the view's position; a short row that
  /// cannot scroll that far is shifted instead, so glyphs stay in place.
  alignHorizontally(): void {
    const m = this.parts.metrics.get();
    const input = this.el.caretLineInput;
    const position = this.parts.layout.wrapMode() ? 0 : this.parts.layout.horizontalScrollLeft();
    input.scrollLeft = Math.max(0, position - this.gapPx);
    const left = m.paddingLeft - CARET_LINE_INSET - position + this.gapPx + input.scrollLeft;
    input.style.left = `${left}px`;
    const ws = this.el.whitespaceLayer;
    ws.style.left = `${left + CARET_LINE_INSET}px`;
    ws.style.top = input.style.top;
    ws.style.height = input.style.height;
    ws.style.minHeight = input.style.minHeight;
    ws.style.width = `${Math.max(0, input.offsetWidth - 2 * CARET_LINE_INSET)}px`;
    ws.scrollLeft = input.scrollLeft;
  }

  private drawWhitespace(rowText: string): void {
    const ws = this.el.whitespaceLayer;
    ws.innerHTML = rowText ? buildRowHtml(rowText, 0, [], [{ text: rowText, tokens: [] }]) : "";
    ws.hidden = false;
    ws.scrollLeft = this.el.caretLineInput.scrollLeft;
  }

  /// Hides the editor and its layers; the focus goes back to the text area.
  hide(): void {
    this.parts.textArea.flushTextArea();
    const input = this.el.caretLineInput;
    const hadFocus = document.activeElement === input;
    input.hidden = true;
    this.shownFor = null;
    this.el.selectionSurface.hidden = true;
    this.el.whitespaceLayer.hidden = true;
    this.el.editingLine.hidden = true;
    this.start = null;
    this.end = null;
    this.rowStart = null;
    this.selection = null;
    if (hadFocus) this.el.editor.focus({ preventScroll: true });
  }

  /// Redraws in the highlight layer the row last shown, before a change moves or removes it.
  commitRow(text: string): void {
    if (this.start === null) return;
    const row = rowOfOffset(text, this.start);
    if (row <= rowCount(text)) this.parts.painter.renderRow(text, row);
    this.shownFor = null;
    this.start = null;
    this.end = null;
    this.rowStart = null;
  }

  /// Redraws the caret's row in the highlight layer (after typing stops).
  renderCaretRow(text: string): void {
    const tab = this.parts.host.activeTab();
    // Light mode draws no row (and finding the row would compare the document with its row split's).
    if (!tab || lightMode(tab)) return;
    const offset = this.start ?? tab.selectionEnd;
    this.parts.painter.renderRow(text, rowOfOffset(text, offset));
    this.parts.layout.refreshActiveRowMarks(text);
  }

  /// Draws the caret's row coloured and live under the editor.
  refreshEditingLineLayer(text: string): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    const layer = this.el.editingLine;
    if (!tab) return;
    // Light mode draws no rows: its hidden highlight layer stays empty.
    if (lightMode(parts.host.activeTab())) return;
    if (this.start === null || this.el.caretLineInput.hidden) {
      layer.hidden = true;
      return;
    }
    const row = rowOfOffset(text, this.start);
    const rowStart = rowStartOffset(text, row);
    const rowEnd = rowEndOffset(text, row);
    const language = scanningLanguage(parts.host.activeTab());
    parts.scans.rescanForRow(text, language, rowStart, rowEnd, versionOf(tab));
    const rowText = text.slice(rowStart, rowEnd);
    const decorations = decorationsInRange(parts.painter.documentDecorations(text, rowStart, rowEnd + 1).all, rowStart, rowEnd);
    const m = parts.metrics.get();
    const build = (shown: string) => {
      const segments = colourRow(shown, rowStart, colouringContext(parts.scans, parts.host.activeTab(), text));
      const extra = parts.features.rowDecorations(shown, rowStart, segments);
      return indentGuideHtml(indentWidth(shown), m.characterWidth * 4) + buildRowHtml(shown, rowStart, extra.length ? decorations.concat(extra) : decorations, segments);
    };
    // The layer holds what the editor holds: the row, or its slice.
    const end = Math.min(rowEnd, this.end ?? rowEnd);
    const html = this.start === rowStart && end === rowEnd
      ? build(rowText)
      : slicedRowHtml(rowText, { start: this.start - rowStart, end: end - rowStart }, m.characterWidth, m.tabSize, this.start === rowStart ? build : escapeHtml);
    // The view is read before the row is written: read after it, it would
    // make the engine lay the new row out at once, and again at the frame.
    const editor = this.el.editor;
    const position = parts.layout.wrapMode() ? 0 : parts.layout.horizontalScrollLeft();
    const scrollTop = editor.scrollTop;
    const clientWidth = editor.clientWidth;
    if (parts.layout.wrapMode()) {
      const geometry = parts.layout.rowGeometry(text, row);
      layer.innerHTML = html;
      layer.style.top = `${geometry.top - scrollTop}px`;
      layer.style.height = `${Math.max(geometry.height, this.el.caretLineInput.scrollHeight)}px`;
      const width = Math.max(1, clientWidth - m.paddingLeft - m.paddingRight);
      layer.style.width = `${width}px`;
      layer.style.minWidth = `${width}px`;
    } else {
      layer.innerHTML = html;
      layer.style.top = `${m.paddingTop + (row - 1) * m.lineHeight - scrollTop}px`;
      layer.style.height = `${m.lineHeight}px`;
      layer.style.width = "";
      layer.style.minWidth = `${clientWidth + m.paddingLeft}px`;
    }
    layer.style.left = `${m.paddingLeft - position}px`;
    layer.hidden = false;
  }

  /// Draws the selection band of the editor over the editing-line layer.
  drawSelectionSurface(drag?: { start: number; end: number }): void {
    const surface = this.el.selectionSurface;
    const input = this.el.caretLineInput;
    const layer = this.el.editingLine;
    const focused = document.activeElement === input || drag !== undefined;
    if (input.hidden || layer.hidden || this.start === null || !focused || this.parts.input.composing) {
      surface.hidden = true;
      return;
    }
    const start = drag ? drag.start - this.start : input.selectionStart;
    const end = drag ? drag.end - this.start : input.selectionEnd;
    if (start === end) {
      surface.hidden = true;
      return;
    }
    const pane = this.el.pane.getBoundingClientRect();
    const x1 = Math.max(pane.left, Math.min(pane.right, boundaryX(layer, Math.min(start, end))));
    const x2 = Math.max(pane.left, Math.min(pane.right, boundaryX(layer, Math.max(start, end))));
    if (x2 - x1 <= 0) {
      surface.hidden = true;
      return;
    }
    surface.style.left = `${x1 - pane.left}px`;
    surface.style.width = `${x2 - x1}px`;
    surface.style.top = layer.style.top;
    surface.style.height = layer.style.height;
    surface.hidden = false;
  }

  /// The selection in document offsets: the editor's when it has focus, else the text area's.
  currentSelection(): { start: number; end: number; direction: "forward" | "backward" | "none" } {
    const input = this.el.caretLineInput;
    if (this.start !== null && !input.hidden && document.activeElement === input) {
      return { start: this.start + input.selectionStart, end: this.start + input.selectionEnd, direction: input.selectionDirection ?? "forward" };
    }
    const pending = this.parts.textArea.pendingTextAreaSelection();
    if (pending) return { ...pending };
    const editor = this.el.editor;
    return { start: editor.selectionStart, end: editor.selectionEnd, direction: editor.selectionDirection ?? "forward" };
  }

  /// Copies the current selection into the text area and the tab record.
  commitSelection(): { start: number; end: number } {
    const selection = this.currentSelection();
    const editor = this.el.editor;
    const tab = this.parts.host.activeTab();
    if (this.parts.textArea.textAreaPending()) this.parts.textArea.setTextAreaSelection(selection.start, selection.end, selection.direction);
    else if (editor.selectionStart !== selection.start || editor.selectionEnd !== selection.end) {
      editor.setSelectionRange(selection.start, selection.end, selection.direction);
    }
    if (tab) this.parts.dispatcher.select(tab, selection.start, selection.end);
    this.selection = { start: selection.start, end: selection.end };
    return this.selection;
  }
}
