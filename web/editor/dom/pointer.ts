/// Pointer selection across both editing surfaces: hit testing, press and
/// drag with edge scrolling, double-click word selection and row selection
/// from the gutter.
import type { EditorCore } from "./core.ts";
import { rowCount, rowEndOffset, rowOfOffset, rowStartOffset } from "../rows.ts";
import { nearestBoundary, offsetInRowAtColumn, rowAtY, safeOffset } from "../hit-test.ts";
import { boundaryX } from "./input-line.ts";
import { wordSelectionAt } from "../word-select.ts";
import { rowsOf } from "./row-list.ts";

interface DragState {
  anchor: number;
  inputLineStart: number | null;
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

export class PointerSelection {
  private drag: DragState | null = null;
  private doubleClickGeneration = 0;

  constructor(private core: EditorCore) {}

  dragging(): boolean {
    return this.drag !== null;
  }

  attach(): void {
    const { editor, inputLine, gutterStack, scrollbar } = this.core.el;
    editor.addEventListener("mousedown", (e) => this.press(e, "editor"));
    inputLine.addEventListener("mousedown", (e) => this.press(e, "input-line"));
    window.addEventListener("mousemove", (e) => this.move(e));
    window.addEventListener("mouseup", () => this.release());
    editor.addEventListener("dblclick", (e) => this.doubleClick(e, "editor"));
    inputLine.addEventListener("dblclick", (e) => this.doubleClick(e, "input-line"));
    editor.addEventListener("pointerdown", () => this.core.edits.clearExtraCarets?.());
    scrollbar.addEventListener("pointerdown", () => this.core.inputLine.cancelViewRestore());
    gutterStack.addEventListener("click", (e) => {
      const target = (e.target as Element).closest(".line-number");
      if (!target) return;
      const row = rowsOf(this.core.gutter()).indexOf(target);
      if (row > 0) this.selectRow(row);
    });
  }

  private text(): string {
    return this.core.host.activeTab()?.text ?? "";
  }

  /// The nearest boundary of the caret-line editor's row to x.
  private inputLineOffset(x: number): number | null {
    const line = this.core.inputLine;
    const layer = this.core.el.editingLine;
    if (line.start === null || layer.hidden) return null;
    const text = this.text();
    const rowEnd = rowEndOffset(text, rowOfOffset(text, line.start));
    const count = rowEnd - line.start;
    return safeOffset(text, line.start + nearestBoundary(count, x, (i) => boundaryX(layer, i)));
  }

  private withinInputLine(x: number, y: number): boolean {
    const input = this.core.el.inputLine;
    if (input.hidden) return false;
    const box = input.getBoundingClientRect();
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
  }

  /// The document offset at a viewport point, or null.
  offsetFromPoint(x: number, y: number): number | null {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return null;
    const text = tab.text;
    const editor = core.el.editor;
    const m = core.metrics.get();
    if (this.withinInputLine(x, y)) {
      const found = this.inputLineOffset(x);
      if (found !== null) return found;
    }
    const box = editor.getBoundingClientRect();
    const wrap = core.surface.wrapMode();
    const position = wrap ? 0 : core.surface.horizontalScrollLeft();
    if (!wrap && position > Math.max(0, editor.scrollWidth - editor.clientWidth) + 0.5) {
      const row = rowAtY(y, box.top, editor.scrollTop, m.paddingTop, m.lineHeight, rowCount(text));
      const span = rowsOf(core.highlight()).get(row);
      if (span) {
        const start = rowStartOffset(text, row);
        const count = rowEndOffset(text, row) - start;
        return safeOffset(text, start + nearestBoundary(count, x, (i) => boundaryX(span, i)));
      }
    }
    if (!core.lightMode()) {
      // The highlight layer draws what the user sees; ask the engine there.
      const layer = core.highlight();
      const input = core.el.inputLine;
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
          const within = Math.min(range.toString().length, rowEndOffset(text, row) - start);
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
      const layerTop = core.highlight().getBoundingClientRect().top;
      const children = rowsOf(core.highlight());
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

  private press(event: MouseEvent, source: "editor" | "input-line"): void {
    const core = this.core;
    if (event.button !== 0 || event.detail > 1) return;
    core.textArea.flushEditorText();
    const editor = core.el.editor;
    const tab = core.host.activeTab();
    if (!tab) return;
    if (source === "editor") {
      const box = editor.getBoundingClientRect();
      const overflowX = editor.scrollWidth > editor.clientWidth && core.surface.wrapMode();
      const overflowY = editor.scrollHeight > editor.clientHeight;
      if (overflowX && event.clientY > box.bottom - Math.max(12, editor.offsetHeight - editor.clientHeight)) return;
      if (overflowY && event.clientX > box.right - Math.max(12, editor.offsetWidth - editor.clientWidth)) return;
    }
    const insideLine = this.withinInputLine(event.clientX, event.clientY);
    const target = insideLine ? this.inputLineOffset(event.clientX) : this.offsetFromPoint(event.clientX, event.clientY);
    if (target === null) return;
    core.inputLine.cancelViewRestore();
    const text = tab.text;
    const current = core.inputLine.currentSelection();
    const anchor = event.shiftKey ? (current.direction === "backward" ? current.end : current.start) : target;
    core.edits.clearExtraCarets?.();
    core.edits.dropSelectionSync();
    const start = Math.min(anchor, target);
    const end = Math.max(anchor, target);
    const direction = target < anchor ? "backward" : "forward";
    const preservedScrollLeft = core.surface.horizontalScrollLeft();
    let revealRowStart = false;
    if (!insideLine && core.inputLine.start !== null && !core.el.inputLine.hidden) {
      const row = rowOfOffset(text, target);
      const span = rowsOf(core.highlight()).get(row);
      if (span && span.textContent && boundaryX(span, target - rowStartOffset(text, row)) < editor.getBoundingClientRect().left) revealRowStart = true;
    }
    editor.setSelectionRange(start, end, direction);
    core.dispatcher.select(tab, start, end);
    const input = core.el.inputLine;
    this.drag = {
      anchor,
      inputLineStart: null,
      transferred: !insideLine,
      selectionStart: start,
      selectionEnd: end,
      opacity: input.style.opacity,
      preservedScrollLeft,
      revealRowStart,
      dragged: false,
    };
    const sameRow = rowOfOffset(text, start) === rowOfOffset(text, end);
    if (!insideLine && !core.surface.wrapMode() && !core.lightMode() && !core.composing && sameRow) {
      const scrollTop = editor.scrollTop;
      editor.focus({ preventScroll: true });
      editor.scrollTop = scrollTop;
      core.inputLine.show(text, start, end);
      if (core.inputLine.start === rowStartOffset(text, rowOfOffset(text, target)) && !input.hidden) this.drag.transferred = false;
    }
    if (!this.drag.transferred && core.inputLine.start !== null && !input.hidden) {
      this.drag.inputLineStart = core.inputLine.start;
      input.focus({ preventScroll: true });
      input.setSelectionRange(start - core.inputLine.start, end - core.inputLine.start, direction);
      core.inputLine.drawSelectionSurface({ start, end });
    } else {
      input.style.opacity = "0";
      editor.focus({ preventScroll: true });
    }
    core.surface.setHorizontalScroll(preservedScrollLeft);
    core.surface.syncLayers();
    event.preventDefault();
  }

  private move(event: MouseEvent): void {
    const core = this.core;
    const drag = this.drag;
    if (!drag || (event.buttons & 1) === 0) return;
    const tab = core.host.activeTab();
    if (!tab) return;
    drag.dragged = true;
    const editor = core.el.editor;
    const box = editor.getBoundingClientRect();
    const m = core.metrics.get();
    if (event.clientY < box.top) editor.scrollTop -= m.lineHeight;
    else if (event.clientY > box.bottom) editor.scrollTop += m.lineHeight;
    if (!core.surface.wrapMode()) {
      const zone = Math.max(24, 2 * m.fontSize);
      if (event.clientX < box.left + zone) core.surface.setHorizontalScroll(core.surface.horizontalScrollLeft() - Math.max(m.fontSize, box.left + zone - event.clientX));
      else if (event.clientX > box.right - zone) core.surface.setHorizontalScroll(core.surface.horizontalScrollLeft() + Math.max(m.fontSize, event.clientX - (box.right - zone)));
    }
    core.surface.syncLayers();
    const x = Math.max(box.left + 1, Math.min(box.right - 1, event.clientX));
    const y = Math.max(box.top + 1, Math.min(box.bottom - 1, event.clientY));
    const inLine = drag.inputLineStart !== null && this.withinInputLine(x, y);
    const offset = inLine ? this.inputLineOffset(x) : this.offsetFromPoint(x, y);
    if (offset === null) return;
    const text = tab.text;
    const start = Math.min(drag.anchor, offset);
    const end = Math.max(drag.anchor, offset);
    const direction = offset < drag.anchor ? "backward" : "forward";
    drag.selectionStart = start;
    drag.selectionEnd = end;
    const input = core.el.inputLine;
    if (drag.inputLineStart !== null) {
      const rowStart = drag.inputLineStart;
      const rowEnd = rowEndOffset(text, rowOfOffset(text, rowStart));
      if (inLine && start >= rowStart && end <= rowEnd) {
        input.setSelectionRange(start - rowStart, end - rowStart, direction);
        core.inputLine.drawSelectionSurface({ start, end });
      } else {
        // The drag left the row: it runs in the text area from now on.
        drag.inputLineStart = null;
        drag.transferred = true;
        input.style.opacity = "0";
        editor.focus({ preventScroll: true });
        core.surface.setHorizontalScroll(drag.preservedScrollLeft);
      }
    }
    editor.setSelectionRange(start, end, direction);
    core.dispatcher.select(tab, start, end);
    core.surface.refreshActiveRowMarks(text);
    requestAnimationFrame(() => core.inputLine.drawSelectionSurface(drag.inputLineStart !== null ? { start, end } : undefined));
    event.preventDefault();
  }

  private release(): void {
    const core = this.core;
    const drag = this.drag;
    if (!drag) return;
    this.drag = null;
    const input = core.el.inputLine;
    input.style.opacity = drag.opacity;
    const tab = core.host.activeTab();
    if (!tab) return;
    if (drag.transferred) {
      core.el.editor.focus({ preventScroll: true });
      if (rowOfOffset(tab.text, drag.selectionStart) !== rowOfOffset(tab.text, drag.selectionEnd)) core.inputLine.hide();
      core.edits.syncSelection();
    } else {
      if (core.inputLine.start !== null && !input.hidden) {
        const direction = core.el.editor.selectionDirection;
        input.setSelectionRange(drag.selectionStart - core.inputLine.start, drag.selectionEnd - core.inputLine.start, direction);
      }
      core.inputLine.commitSelection();
      core.edits.syncSelection();
    }
    if (!drag.dragged && (drag.transferred || drag.revealRowStart)) {
      requestAnimationFrame(() => {
        core.surface.setHorizontalScroll(drag.revealRowStart ? 0 : drag.preservedScrollLeft);
        core.surface.syncLayers();
        if (core.inputLine.start !== null && !input.hidden) core.inputLine.show(tab.text);
      });
    }
  }

  private doubleClick(event: MouseEvent, source: "editor" | "input-line"): void {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return;
    let offset = this.offsetFromPoint(event.clientX, event.clientY);
    const selection = core.inputLine.currentSelection();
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
  selectWordAt(source: "editor" | "input-line", offset: number, selectionEmpty = true): void {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab) return;
    core.textArea.flushEditorText();
    const text = tab.text;
    const row = rowOfOffset(text, offset);
    const rowStart = rowStartOffset(text, row);
    const span = wordSelectionAt(text.slice(rowStart, rowEndOffset(text, row)), offset - rowStart, selectionEmpty || true);
    if (!span) return;
    const start = rowStart + span.start;
    const end = rowStart + span.end;
    const input = core.el.inputLine;
    if (source === "input-line" && core.inputLine.start === rowStart && !input.hidden) input.setSelectionRange(span.start, span.end);
    core.el.editor.setSelectionRange(start, end);
    core.dispatcher.select(tab, start, end);
    core.edits.syncSelection();
    core.surface.refreshActiveRowMarks(text);
    core.host.saveSession();
  }

  /// Selects a whole row with its line break (a click on its number).
  selectRow(row: number): void {
    const core = this.core;
    const tab = core.host.activeTab();
    if (!tab || core.lightMode()) return;
    const text = tab.text;
    const clamped = Math.max(1, Math.min(rowCount(text), row));
    const start = rowStartOffset(text, clamped);
    const end = clamped < rowCount(text) ? rowStartOffset(text, clamped + 1) : text.length;
    core.edits.clearSearchMarks?.();
    core.edits.clearExtraCarets?.();
    core.textArea.flushEditorText();
    const editor = core.el.editor;
    editor.focus({ preventScroll: true });
    editor.setSelectionRange(start, end);
    core.dispatcher.select(tab, start, end);
    core.surface.revealCaret(text, start, clamped);
    core.inputLine.hide();
    core.surface.refreshActiveRowMarks(text);
    core.host.saveSession();
  }

  cancel(): void {
    this.drag = null;
  }

  textLengthOf(element: Element): number {
    return textLength(element);
  }
}
