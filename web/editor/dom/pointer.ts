/// Pointer selection across both editing surfaces: hit testing, press and
/// drag with edge scrolling, double-click word selection and row selection
/// from the gutter.
import type { EditorParts, PointerState } from "./parts.ts";
import { lightMode } from "../document-language.ts";
import { rowCount, rowEndOffset, rowOfOffset, rowStartOffset } from "../rows.ts";
import { nearestBoundary, offsetInRowAtColumn, rowAtY, safeOffset } from "../hit-test.ts";
import { boundaryX, drawnSlice } from "./boundaries.ts";
import { wordSelectionAt } from "../word-select.ts";
import { rowsOf } from "./row-list.ts";

interface DragState {
  anchor: number;
  caretLineStart: number | null;
  transferred: boolean;
  selectionStart: number;
  selectionEnd: number;
  opacity: string;
  preservedScrollLeft: number;
  revealRowStart: boolean;
  dragged: boolean;
}

type CaretPositionFinder = (x: number, y: number) => { offsetNode: Node; offset: number } | null;

function caretAt(x: number, y: number): { node: Node; offset: number } | null {
  const doc = document as Document & { caretPositionFromPoint?: CaretPositionFinder };
  if (doc.caretPositionFromPoint) {
    const position = doc.caretPositionFromPoint(x, y);
    if (position) return { node: position.offsetNode, offset: position.offset };
  }
  if (document.caretRangeFromPoint) {
    const range = document.caretRangeFromPoint(x, y);
    if (range) return { node: range.startContainer, offset: range.startOffset };
  }
  return null;
}

function textLength(element: Element): number {
  return element.textContent?.length ?? 0;
}

export class PointerSelection implements PointerState {
  private drag: DragState | null = null;
  private doubleClickGeneration = 0;

  constructor(private parts: Pick<EditorParts, "caretLine" | "dispatcher" | "edits" | "el" | "features" | "host" | "input" | "layout" | "metrics" | "textArea" | "viewRestore" | "views">) {}

  dragging(): boolean {
    return this.drag !== null;
  }

  attach(): void {
    const { editor, caretLineInput, gutterStack, scrollbar } = this.parts.el;
    editor.addEventListener("mousedown", (e) => this.press(e, "editor"));
    caretLineInput.addEventListener("mousedown", (e) => this.press(e, "caret-line"));
    window.addEventListener("mousemove", (e) => this.move(e));
    window.addEventListener("mouseup", () => this.release());
    editor.addEventListener("dblclick", (e) => this.doubleClick(e, "editor"));
    caretLineInput.addEventListener("dblclick", (e) => this.doubleClick(e, "caret-line"));
    editor.addEventListener("pointerdown", () => this.parts.features.clearExtraCarets());
    scrollbar.addEventListener("pointerdown", () => this.parts.viewRestore.cancelViewRestore());
    gutterStack.addEventListener("click", (e) => {
      const target = (e.target as Element).closest(".line-number");
      if (!target) return;
      const row = rowsOf(this.parts.views.gutter()).indexOf(target);
      if (row > 0) this.selectRow(row);
    });
  }

  private text(): string {
    return this.parts.host.activeTab()?.text ?? "";
  }

  /// The nearest boundary of the caret-line editor's row to x.
  private caretLineOffset(x: number): number | null {
    const line = this.parts.caretLine;
    const layer = this.parts.el.editingLine;
    if (line.start === null || layer.hidden) return null;
    const text = this.text();
    const count = (line.end ?? rowEndOffset(text, rowOfOffset(text, line.start))) - line.start;
    return safeOffset(text, line.start + nearestBoundary(count, x, (i) => boundaryX(layer, i)));
  }

  private withinCaretLine(x: number, y: number): boolean {
    const input = this.parts.el.caretLineInput;
    if (input.hidden) return false;
    const box = input.getBoundingClientRect();
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
  }

  /// The document offset at a viewport point, or null.
  offsetFromPoint(x: number, y: number): number | null {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return null;
    const text = tab.text;
    const editor = parts.el.editor;
    const m = parts.metrics.get();
    if (this.withinCaretLine(x, y)) {
      const found = this.caretLineOffset(x);
      if (found !== null) return found;
    }
    const box = editor.getBoundingClientRect();
    const wrap = parts.layout.wrapMode();
    const position = wrap ? 0 : parts.layout.horizontalScrollLeft();
    if (!wrap && position > Math.max(0, editor.scrollWidth - editor.clientWidth) + 0.5) {
      const row = rowAtY(y, box.top, editor.scrollTop, m.paddingTop, m.lineHeight, rowCount(text));
      const span = rowsOf(parts.views.highlight()).get(row);
      if (span) {
        const slice = drawnSlice(span);
        const start = rowStartOffset(text, row) + (slice?.start ?? 0);
        const count = slice ? slice.end - slice.start : rowEndOffset(text, row) - start;
        return safeOffset(text, start + nearestBoundary(count, x, (i) => boundaryX(span, i)));
      }
    }
    if (!lightMode(parts.host.activeTab())) {
      // The highlight layer draws what the user sees; ask the engine there.
      const layer = parts.views.highlight();
      const input = parts.el.caretLineInput;
      layer.dataset.hitTesting = "true";
      const editorEvents = editor.style.pointerEvents;
      const inputEvents = input.style.pointerEvents;
      editor.style.pointerEvents = "none";
      input.style.pointerEvents = "none";
      const caret = caretAt(x, y);
      editor.style.pointerEvents = editorEvents;
      input.style.pointerEvents = inputEvents;
      delete layer.dataset.hitTesting;
      if (caret && caret.node.nodeType === Node.TEXT_NODE) {
        const rowSpan = (caret.node.parentElement as Element | null)?.closest(".syntax-line");
        const row = rowSpan ? rowsOf(layer).indexOf(rowSpan) : 0;
        if (rowSpan && row > 0) {
          const range = document.createRange();
          range.setStart(rowSpan, 0);
          range.setEnd(caret.node, caret.offset);
          const start = rowStartOffset(text, row);
          // A very long row draws a slice of itself, after an empty gap.
          const within = Math.min(range.toString().length + (drawnSlice(rowSpan as HTMLElement)?.start ?? 0), rowEndOffset(text, row) - start);
          return safeOffset(text, start + within);
        }
      }
    }
    // By measurement.
    const rows = rowCount(text);
    let row = rowAtY(y, box.top, editor.scrollTop, m.paddingTop, m.lineHeight, rows);
    let visualLine = 0;
    const perLine = Math.max(1, Math.floor((editor.clientWidth - m.paddingLeft - m.paddingRight) / m.characterWidth));
    if (wrap) {
      const layerTop = parts.views.highlight().getBoundingClientRect().top;
      const children = rowsOf(parts.views.highlight());
      for (let r = 1; r <= Math.min(rows, children.length); r++) {
        const rect = children.get(r)!.getBoundingClientRect();
        if (y < rect.bottom || r === rows) {
          row = r;
          visualLine = Math.max(0, Math.floor((y - rect.top) / m.lineHeight));
          break;
        }
      }
      void layerTop;
    }
    const column = visualLine * (wrap ? perLine : 0) + (x - box.left + position - m.paddingLeft) / m.characterWidth;
    const start = rowStartOffset(text, row);
    return start + offsetInRowAtColumn(text.slice(start, rowEndOffset(text, row)), column, m.tabSize);
  }

  private press(event: MouseEvent, source: "editor" | "caret-line"): void {
    const parts = this.parts;
    if (event.button !== 0 || event.detail > 1) return;
    parts.textArea.flushTextArea();
    const editor = parts.el.editor;
    const tab = parts.host.activeTab();
    if (!tab) return;
    if (source === "editor") {
      const box = editor.getBoundingClientRect();
      const overflowX = editor.scrollWidth > editor.clientWidth && parts.layout.wrapMode();
      const overflowY = editor.scrollHeight > editor.clientHeight;
      if (overflowX && event.clientY > box.bottom - Math.max(12, editor.offsetHeight - editor.clientHeight)) return;
      if (overflowY && event.clientX > box.right - Math.max(12, editor.offsetWidth - editor.clientWidth)) return;
    }
    const insideLine = this.withinCaretLine(event.clientX, event.clientY);
    const target = insideLine ? this.caretLineOffset(event.clientX) : this.offsetFromPoint(event.clientX, event.clientY);
    if (target === null) return;
    parts.viewRestore.cancelViewRestore();
    const text = tab.text;
    const current = parts.caretLine.currentSelection();
    const anchor = event.shiftKey ? (current.direction === "backward" ? current.end : current.start) : target;
    parts.features.clearExtraCarets();
    parts.edits.dropSelectionSync();
    const start = Math.min(anchor, target);
    const end = Math.max(anchor, target);
    const direction = target < anchor ? "backward" : "forward";
    const preservedScrollLeft = parts.layout.horizontalScrollLeft();
    let revealRowStart = false;
    if (!insideLine && parts.caretLine.start !== null && !parts.el.caretLineInput.hidden) {
      const row = rowOfOffset(text, target);
      const span = rowsOf(parts.views.highlight()).get(row);
      const drawnFrom = span ? drawnSlice(span)?.start ?? 0 : 0;
      const at = target - rowStartOffset(text, row) - drawnFrom;
      if (span && span.textContent && at >= 0 && boundaryX(span, at) < editor.getBoundingClientRect().left) revealRowStart = true;
    }
    editor.setSelectionRange(start, end, direction);
    parts.dispatcher.select(tab, start, end);
    const input = parts.el.caretLineInput;
    this.drag = {
      anchor,
      caretLineStart: null,
      transferred: !insideLine,
      selectionStart: start,
      selectionEnd: end,
      opacity: input.style.opacity,
      preservedScrollLeft,
      revealRowStart,
      dragged: false,
    };
    const sameRow = rowOfOffset(text, start) === rowOfOffset(text, end);
    if (!insideLine && !parts.layout.wrapMode() && !lightMode(parts.host.activeTab()) && !parts.input.composing && sameRow) {
      const scrollTop = editor.scrollTop;
      editor.focus({ preventScroll: true });
      editor.scrollTop = scrollTop;
      parts.caretLine.show(text, start, end);
      if (parts.caretLine.rowStart === rowStartOffset(text, rowOfOffset(text, target)) && !input.hidden) this.drag.transferred = false;
    }
    if (!this.drag.transferred && parts.caretLine.start !== null && !input.hidden) {
      this.drag.caretLineStart = parts.caretLine.start;
      input.focus({ preventScroll: true });
      input.setSelectionRange(start - parts.caretLine.start, end - parts.caretLine.start, direction);
      parts.caretLine.drawSelectionSurface({ start, end });
    } else {
      input.style.opacity = "0";
      editor.focus({ preventScroll: true });
    }
    parts.layout.setHorizontalScroll(preservedScrollLeft);
    parts.layout.syncLayers();
    event.preventDefault();
  }

  private move(event: MouseEvent): void {
    const parts = this.parts;
    const drag = this.drag;
    if (!drag || (event.buttons & 1) === 0) return;
    const tab = parts.host.activeTab();
    if (!tab) return;
    drag.dragged = true;
    const editor = parts.el.editor;
    const box = editor.getBoundingClientRect();
    const m = parts.metrics.get();
    if (event.clientY < box.top) editor.scrollTop -= m.lineHeight;
    else if (event.clientY > box.bottom) editor.scrollTop += m.lineHeight;
    if (!parts.layout.wrapMode()) {
      const zone = Math.max(24, 2 * m.fontSize);
      if (event.clientX < box.left + zone) parts.layout.setHorizontalScroll(parts.layout.horizontalScrollLeft() - Math.max(m.fontSize, box.left + zone - event.clientX));
      else if (event.clientX > box.right - zone) parts.layout.setHorizontalScroll(parts.layout.horizontalScrollLeft() + Math.max(m.fontSize, event.clientX - (box.right - zone)));
    }
    parts.layout.syncLayers();
    const x = Math.max(box.left + 1, Math.min(box.right - 1, event.clientX));
    const y = Math.max(box.top + 1, Math.min(box.bottom - 1, event.clientY));
    const inLine = drag.caretLineStart !== null && this.withinCaretLine(x, y);
    const offset = inLine ? this.caretLineOffset(x) : this.offsetFromPoint(x, y);
    if (offset === null) return;
    const text = tab.text;
    const start = Math.min(drag.anchor, offset);
    const end = Math.max(drag.anchor, offset);
    const direction = offset < drag.anchor ? "backward" : "forward";
    drag.selectionStart = start;
    drag.selectionEnd = end;
    const input = parts.el.caretLineInput;
    if (drag.caretLineStart !== null) {
      const rowStart = drag.caretLineStart;
      const rowEnd = rowEndOffset(text, rowOfOffset(text, rowStart));
      if (inLine && start >= rowStart && end <= rowEnd) {
        input.setSelectionRange(start - rowStart, end - rowStart, direction);
        parts.caretLine.drawSelectionSurface({ start, end });
      } else {
        // The drag left the row: it runs in the text area from now on.
        drag.caretLineStart = null;
        drag.transferred = true;
        input.style.opacity = "0";
        editor.focus({ preventScroll: true });
        parts.layout.setHorizontalScroll(drag.preservedScrollLeft);
      }
    }
    editor.setSelectionRange(start, end, direction);
    parts.dispatcher.select(tab, start, end);
    parts.layout.refreshActiveRowMarks(text);
    requestAnimationFrame(() => parts.caretLine.drawSelectionSurface(drag.caretLineStart !== null ? { start, end } : undefined));
    event.preventDefault();
  }

  private release(): void {
    const parts = this.parts;
    const drag = this.drag;
    if (!drag) return;
    this.drag = null;
    const input = parts.el.caretLineInput;
    input.style.opacity = drag.opacity;
    const tab = parts.host.activeTab();
    if (!tab) return;
    if (drag.transferred) {
      parts.el.editor.focus({ preventScroll: true });
      if (rowOfOffset(tab.text, drag.selectionStart) !== rowOfOffset(tab.text, drag.selectionEnd)) parts.caretLine.hide();
      parts.edits.syncSelection();
    } else {
      // The editor may hold a slice of a long row that the drag went past: it takes the selection anew first.
      if (parts.caretLine.start !== null && !input.hidden) parts.caretLine.show(tab.text, drag.selectionStart, drag.selectionEnd);
      if (parts.caretLine.start !== null && !input.hidden) {
        const direction = parts.el.editor.selectionDirection;
        input.setSelectionRange(drag.selectionStart - parts.caretLine.start, drag.selectionEnd - parts.caretLine.start, direction);
      }
      parts.caretLine.commitSelection();
      parts.edits.syncSelection();
    }
    if (!drag.dragged && (drag.transferred || drag.revealRowStart)) {
      requestAnimationFrame(() => {
        parts.layout.setHorizontalScroll(drag.revealRowStart ? 0 : drag.preservedScrollLeft);
        parts.layout.syncLayers();
        if (parts.caretLine.start !== null && !input.hidden) parts.caretLine.show(tab.text);
      });
    }
  }

  private doubleClick(event: MouseEvent, source: "editor" | "caret-line"): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    let offset = this.offsetFromPoint(event.clientX, event.clientY);
    const selection = parts.caretLine.currentSelection();
    if (offset === null && selection.start !== selection.end) offset = Math.floor((selection.start + selection.end) / 2);
    if (offset === null) return;
    const generation = ++this.doubleClickGeneration;
    const apply = () => {
      if (generation !== this.doubleClickGeneration) return;
      this.selectWordAt(source, offset!, selection.start === selection.end);
    };
    apply();
    setTimeout(apply, 0);
    setTimeout(apply, 24);
    requestAnimationFrame(() => {
      apply();
      requestAnimationFrame(apply);
    });
  }

  /// Selects the word (or the contents of the pair) at an offset.
  selectWordAt(source: "editor" | "caret-line", offset: number, selectionEmpty = true): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    parts.textArea.flushTextArea();
    const text = tab.text;
    const row = rowOfOffset(text, offset);
    const rowStart = rowStartOffset(text, row);
    const span = wordSelectionAt(text.slice(rowStart, rowEndOffset(text, row)), offset - rowStart, selectionEmpty || true);
    if (!span) return;
    const start = rowStart + span.start;
    const end = rowStart + span.end;
    const input = parts.el.caretLineInput;
    const line = parts.caretLine;
    if (source === "caret-line" && line.rowStart === rowStart && line.start !== null && !input.hidden) {
      if (start >= line.start && end <= (line.end ?? end)) input.setSelectionRange(start - line.start, end - line.start);
      else line.show(text, start, end);
    }
    parts.el.editor.setSelectionRange(start, end);
    parts.dispatcher.select(tab, start, end);
    parts.edits.syncSelection();
    parts.layout.refreshActiveRowMarks(text);
    parts.host.saveSession();
  }

  /// Selects a whole row with its line break (a click on its number).
  selectRow(row: number): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || lightMode(parts.host.activeTab())) return;
    const text = tab.text;
    const clamped = Math.max(1, Math.min(rowCount(text), row));
    const start = rowStartOffset(text, clamped);
    const end = clamped < rowCount(text) ? rowStartOffset(text, clamped + 1) : text.length;
    parts.features.clearSearchMarks();
    parts.features.clearExtraCarets();
    parts.textArea.flushTextArea();
    const editor = parts.el.editor;
    editor.focus({ preventScroll: true });
    editor.setSelectionRange(start, end);
    parts.dispatcher.select(tab, start, end);
    parts.layout.revealCaret(text, start, clamped);
    parts.caretLine.hide();
    parts.layout.refreshActiveRowMarks(text);
    parts.host.saveSession();
  }

  cancel(): void {
    this.drag = null;
  }

  textLengthOf(element: Element): number {
    return textLength(element);
  }
}
