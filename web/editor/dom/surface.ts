/// The text surface: the text area and the line layers kept in step with
/// it: geometry of rows, the gutter, the current-line band, the wrap modes,
/// the horizontal scroll bar and revealing the caret.
import type { EditorParts, Layout } from "./parts.ts";
import { diagnosticRows as diagnosticRowsOf } from "../document-language.ts";
import { lightMode } from "../document-language.ts";
import { rowCount, rowIndex, rowOfOffset, rowStartOffset } from "../rows.ts";
import { sliceText } from "../text-change.ts";
import { ROW_CHUNK, ROWS_NEAR_VIEW, rowsOf } from "./row-list.ts";
import { firstReached } from "../sorted-search.ts";

/// Rows either side of the rows near the view that stay made once made.
const UNMAKE_MARGIN_ROWS = 4 * ROW_CHUNK;
/// Rows made away from the view that stay made (about two places visited last).
const KEPT_AWAY_ROWS = 24 * ROW_CHUNK;

export class TextSurface implements Layout {
  private sentinelSignature = "";
  private sentinelText: string | null = null;
  private sentinelLongestRow = -1;
  private lastWrapWidth = -1;
  wrappedMetricsApplied = false;

  constructor(private parts: Pick<EditorParts, "caretLine" | "el" | "features" | "host" | "metrics" | "minimap" | "painter" | "textArea" | "views">) {}

  private get el() {
    return this.parts.el;
  }

  wrapMode(): boolean {
    return this.parts.host.behaviorSettings().lineWrap === "wrap";
  }

  /// Top and height of a row in the text's coordinates.
  rowGeometry(text: string, row: number): { top: number; height: number } {
    const m = this.parts.metrics.get();
    if (this.wrapMode()) {
      const rows = (this.parts.textArea.windowRows() ?? rowIndex(text)).count;
      const clamped = Math.max(1, Math.min(rows, row));
      const span = rowsOf(this.parts.views.highlight()).get(clamped);
      if (span) {
        const layerTop = this.parts.views.highlight().getBoundingClientRect().top;
        const box = span.getBoundingClientRect();
        return { top: box.top - layerTop, height: Math.max(m.lineHeight, box.height) };
      }
    }
    return { top: m.paddingTop + (row - 1) * m.lineHeight, height: m.lineHeight };
  }

  /// Start and end offsets of the rows on screen plus `overscan` rows each side.
  /// `byPitch` uses the scroll-mode measure in either mode (for rows not laid out yet).
  visibleRowRange(text: string, overscan = 80, byPitch = false): { start: number; end: number } {
    const editor = this.el.editor;
    const m = this.parts.metrics.get();
    const rows = rowCount(text);
    let first: number;
    let last: number;
    if (this.wrapMode() && !byPitch) {
      first = 1;
      last = rows;
      const layer = this.parts.views.highlight();
      const layerTop = layer.getBoundingClientRect().top;
      const children = rowsOf(layer);
      const scrollTop = editor.scrollTop;
      first = firstReached(0, Math.min(rows, children.length) - 1, (i) => children.get(i + 1)!.getBoundingClientRect().bottom - layerTop >= scrollTop) + 1;
      last = first;
      while (last < rows && children.get(last + 1) && children.get(last + 1)!.getBoundingClientRect().top - layerTop < editor.scrollTop + editor.clientHeight) last++;
      first = Math.max(1, first - overscan);
      last = Math.min(rows, last + overscan);
      return { start: rowStartOffset(text, first), end: rowStartOffset(text, last + 1) };
    }
    const top = this.parts.views.entryScrollTop ?? editor.scrollTop;
    first = Math.max(1, Math.floor((top - m.paddingTop) / m.lineHeight) + 1);
    const visible = Math.max(1, Math.ceil((this.heldHeight ?? editor.clientHeight) / m.lineHeight));
    return { start: rowStartOffset(text, Math.max(1, first - overscan)), end: rowStartOffset(text, first + visible + overscan + 1) };
  }

  /// The text area's height, held while a tab's entry writes its text and
  /// layers: it does not change with the text, and reading it after each write
  /// would make the engine lay out each of them on its own.
  private heldHeight: number | null = null;

  /// Reads the text area's height once, before the entry writes anything; it
  /// is held until released, or at the latest until the task that held it ends.
  holdViewHeight(): void {
    this.heldHeight = this.el.editor.clientHeight;
    queueMicrotask(() => this.releaseViewHeight());
  }

  releaseViewHeight(): void {
    this.heldHeight = null;
  }

  horizontalScrollLeft(): number {
    const bar = this.el.scrollbar;
    if (!this.wrapMode() && !bar.hidden) return bar.scrollLeft;
    return this.el.editor.scrollLeft;
  }

  setHorizontalScroll(x: number): void {
    const target = Math.max(0, x);
    const bar = this.el.scrollbar;
    const editor = this.el.editor;
    if (this.wrapMode() || bar.hidden) {
      editor.scrollLeft = target;
      return;
    }
    bar.scrollLeft = Math.min(target, Math.max(0, bar.scrollWidth - bar.clientWidth));
    editor.scrollLeft = Math.min(bar.scrollLeft, Math.max(0, editor.scrollWidth - editor.clientWidth));
  }

  /// Remeasures the horizontal bar's sentinel when the text or the signature changed.
  refreshHorizontalScrollbar(): void {
    const bar = this.el.scrollbar;
    const sentinel = this.el.sentinel;
    const editor = this.el.editor;
    if (this.wrapMode() || lightMode(this.parts.host.activeTab())) {
      if (!bar.hidden) bar.hidden = true;
      delete sentinel.dataset.measuredWidth;
      delete sentinel.dataset.targetWidth;
      delete sentinel.dataset.bufferWidth;
      this.sentinelText = null;
      return;
    }
    // While the text area is behind the document its width is not measured; the flush measures it.
    if (this.parts.textArea.textAreaPending()) return;
    const view = this.parts.host.viewSettings();
    const signature = [editor.clientWidth, view.fontFamily, view.fontScale, view.fontWeight, view.letterSpacing].join("|");
    const text = this.parts.host.activeTab()?.text ?? "";
    if (text === this.sentinelText && signature === this.sentinelSignature) return;
    // Reading the text area's scroll width makes the engine lay out its whole
    // text; it is read again only when the longest row's length changed.
    const longest = rowIndex(text).longestRow;
    if (signature === this.sentinelSignature && longest === this.sentinelLongestRow && this.sentinelText !== null) {
      this.sentinelText = text;
      return;
    }
    const keep = this.horizontalScrollLeft();
    this.sentinelText = text;
    this.sentinelSignature = signature;
    this.sentinelLongestRow = longest;
    const width = editor.scrollWidth;
    const buffer = parseFloat(getComputedStyle(sentinel).paddingRight) || 0;
    sentinel.style.width = `${width}px`;
    sentinel.dataset.measuredWidth = String(width);
    sentinel.dataset.targetWidth = String(Math.ceil(width + buffer));
    sentinel.dataset.bufferWidth = String(buffer);
    const show = width > editor.clientWidth + 0.5;
    if (bar.hidden === show) bar.hidden = !show;
    if (show) this.setHorizontalScroll(keep);
  }

  /// Pane resized: the bar's signature no longer holds.
  invalidateScrollbar(): void {
    this.sentinelSignature = "";
  }

  private pitchSignature = "";

  /// Measures the laid-out height of one row in the highlight layer; a chunk
  /// skipped off screen takes exactly its rows' height from it,
  /// so the rows after it stay where the text area has them.
  measureRowPitch(): void {
    const view = this.parts.host.viewSettings();
    const signature = [view.fontScale, view.lineHeight, view.fontFamily, view.fontWeight, view.letterSpacing].join("|");
    if (signature === this.pitchSignature) return;
    const probe = (parent: HTMLElement, className: string): number => {
      const span = document.createElement("span");
      span.className = className;
      span.style.cssText = "position:absolute;visibility:hidden;top:0;left:0";
      span.textContent = " ";
      parent.append(span);
      const height = span.getBoundingClientRect().height;
      span.remove();
      return height;
    };
    const row = probe(this.parts.views.highlight(), "syntax-line");
    if (row > 0) {
      this.el.area.style.setProperty("--editor-row-px", `${row}px`);
      this.pitchSignature = signature;
    }
  }

  /// The horizontal bar's height as last given to the gutter.
  private barHeight = "";

  /// Moves the layers to the text area's scroll position.
  syncLayers(updateMinimap = true): void {
    this.refreshHorizontalScrollbar();
    const editor = this.el.editor;
    const x = this.wrapMode() ? 0 : this.horizontalScrollLeft();
    const y = editor.scrollTop;
    this.parts.views.gutter().scrollTop = y;
    // Set on the gutter's stack, its only user, and only when it changes: a
    // custom property changed on the editor area restyles every row of every
    // layer and makes the text area lay out its text again.
    const barHeight = this.el.scrollbar.hidden ? "0px" : `${this.el.scrollbar.offsetHeight}px`;
    if (barHeight !== this.barHeight) {
      this.barHeight = barHeight;
      this.el.gutterStack.style.setProperty("--editor-horizontal-scrollbar-height", barHeight);
    }
    this.parts.views.highlight().style.transform = `translate(${-x}px, ${-y}px)`;
    this.el.lineHighlight.style.transform = `translate(0px, ${-y}px)`;
    if (updateMinimap) this.parts.minimap.updateViewport();
    this.makeRowsNearView();
    this.parts.painter.drawRowsNearView();
  }

  /// The rows on screen and an overscan either side, by the scroll-mode
  /// measure (rows are not laid out yet when a full render asks).
  rowsNearView(text: string): { first: number; last: number } {
    const { start, end } = this.visibleRowRange(text, ROWS_NEAR_VIEW, true);
    return { first: rowOfOffset(text, start), last: rowOfOffset(text, end) };
  }

  /// Makes the rows of the layers that have come near the view (rows away from it may be left unmade).
  private makeRowsNearView(): void {
    const tab = this.parts.host.activeTab();
    if (!tab || this.wrapMode() || lightMode(tab)) return;
    const { first, last } = this.rowsNearView(tab.text);
    rowsOf(this.parts.views.highlight()).make(first, last);
    rowsOf(this.parts.views.gutter()).make(first, last);
  }

  /// Unmakes the rows of the layers (and the minimap's strips) that the view
  /// has left, beyond a margin of a few chunks past the rows near it, the
  /// farthest first, keeping the rows of about two places visited last (made
  /// again when the view comes back or a row is asked for).
  unmakeRowsAwayFromView(): void {
    const tab = this.parts.host.activeTab();
    if (!tab || this.wrapMode() || lightMode(tab)) return;
    const { first, last } = this.rowsNearView(tab.text);
    const margin = UNMAKE_MARGIN_ROWS;
    rowsOf(this.parts.views.highlight()).unmakeAway(first - margin, last + margin, KEPT_AWAY_ROWS);
    rowsOf(this.parts.views.gutter()).unmakeAway(first - margin, last + margin, KEPT_AWAY_ROWS);
    this.parts.minimap.unmakeAwayFromView();
  }

  /// Scrolls the caret's row and column into view.
  revealCaret(text: string, offset: number, row?: number): void {
    this.refreshHorizontalScrollbar();
    const editor = this.el.editor;
    const m = this.parts.metrics.get();
    // In light mode the text window keeps the document's rows: finding them by the text would compare it whole.
    const rows = this.parts.textArea.windowRows() ?? rowIndex(text);
    const caretRow = row ?? rows.rowOf(offset);
    const { top, height } = this.rowGeometry(text, caretRow);
    let moved = false;
    if (top < editor.scrollTop) {
      editor.scrollTop = Math.max(0, top - m.paddingTop);
      moved = true;
    } else if (top + height > editor.scrollTop + editor.clientHeight) {
      editor.scrollTop = Math.max(0, top + height - editor.clientHeight + m.paddingTop);
      moved = true;
    }
    if (!this.wrapMode()) {
      // The row is read through a slice: reading a document held in pieces (light mode's) by character joins it whole.
      const line = sliceText(text, rows.rowStart(caretRow), offset);
      let column = 0;
      for (let i = 0; i < line.length; i++) column = line.charCodeAt(i) === 9 ? column + 4 - (column % 4) : column + 1;
      const x = m.paddingLeft + column * m.characterWidth;
      const position = this.horizontalScrollLeft();
      if (x > position + editor.clientWidth - m.paddingRight - 12) {
        this.setHorizontalScroll(Math.max(0, x - editor.clientWidth + m.paddingRight + 12));
        moved = true;
      } else if (x < position + m.paddingLeft) {
        this.setHorizontalScroll(Math.max(0, x - m.paddingLeft));
        moved = true;
      }
    }
    if (moved) this.syncLayers();
  }

  /// Scrolls a range's row to 35 % of the view when it is not wholly inside.
  revealRange(text: string, start: number): void {
    const editor = this.el.editor;
    const { top, height } = this.rowGeometry(text, rowOfOffset(text, start));
    if (top < editor.scrollTop || top + height > editor.scrollTop + editor.clientHeight) {
      editor.scrollTop = Math.max(0, top - 0.35 * editor.clientHeight);
      this.syncLayers();
    }
  }

  private activeRow = 0;
  private bracketRows: number[] = [];

  /// Moves the active and bracket-match classes and redraws the current-line band.
  refreshActiveRowMarks(text: string): void {
    const tab = this.parts.host.activeTab();
    const gutter = this.parts.views.gutter();
    if (!tab || lightMode(this.parts.host.activeTab())) {
      this.el.lineHighlight.replaceChildren();
      return;
    }
    const row = rowOfOffset(text, Math.min(tab.selectionStart, tab.selectionEnd));
    const numbers = rowsOf(gutter);
    // Classes change only on rows whose state changed: every change restyles the gutter's counters.
    if (row !== this.activeRow) {
      numbers.get(this.activeRow)?.classList.remove("is-active");
      numbers.get(row)?.classList.add("is-active");
    } else if (!numbers.get(row)?.classList.contains("is-active")) numbers.get(row)?.classList.add("is-active");
    this.activeRow = row;
    const bracketRows = this.parts.features.bracketMatchRows(text);
    for (const r of this.bracketRows) if (!bracketRows.includes(r)) numbers.get(r)?.classList.remove("is-bracket-match");
    for (const r of bracketRows) if (!this.bracketRows.includes(r)) numbers.get(r)?.classList.add("is-bracket-match");
    this.bracketRows = bracketRows;
    this.drawBand(text, row);
  }

  private drawBand(text: string, row: number): void {
    const { top, height } = this.rowGeometry(text, row);
    let band = this.el.lineHighlight.firstElementChild as HTMLElement | null;
    if (!band) {
      band = document.createElement("div");
      band.className = "line-highlight-row is-active";
      this.el.lineHighlight.append(band);
    }
    band.style.transform = `translateY(${top}px)`;
    band.style.height = `${height}px`;
  }

  /// Rebuilds the gutter: one span per row; numbers come from the style sheet's counter.
  renderLineNumbers(text: string): void {
    const gutter = this.parts.views.gutter();
    const tab = this.parts.host.activeTab();
    if (!tab || lightMode(this.parts.host.activeTab())) {
      rowsOf(gutter).clear();
      this.el.lineHighlight.replaceChildren();
      return;
    }
    const rows = rowCount(text);
    const active = rowOfOffset(text, Math.min(tab.selectionStart, tab.selectionEnd));
    const diagnosticRows = diagnosticRowsOf(text, this.parts.features.diagnostics(tab));
    const spans: string[] = new Array(rows);
    for (let row = 1; row <= rows; row++) {
      spans[row - 1] = diagnosticRows.has(row)
        ? row === active
          ? '<span class="line-number is-active is-diagnostic"></span>'
          : '<span class="line-number is-diagnostic"></span>'
        : row === active
          ? '<span class="line-number is-active"></span>'
          : '<span class="line-number"></span>';
    }
    rowsOf(gutter).setRows(spans, false, this.wrapMode() ? undefined : this.rowsNearView(text));
    this.activeRow = active;
    this.bracketRows = [];
    this.applyWrappedHeights(text, null);
    this.drawBand(text, active);
  }

  /// In the wrap mode the numbers take their rows' measured heights.
  applyWrappedHeights(text: string, rows: number[] | null): void {
    if (lightMode(this.parts.host.activeTab())) return;
    const gutter = rowsOf(this.parts.views.gutter());
    const layer = rowsOf(this.parts.views.highlight());
    if (!this.wrapMode()) {
      if (this.wrappedMetricsApplied) {
        for (let row = 1; row <= gutter.length; row++) gutter.get(row)!.style.height = "";
        this.wrappedMetricsApplied = false;
      }
      return;
    }
    const count = Math.min(gutter.length, layer.length);
    const list = rows ?? Array.from({ length: count }, (_, i) => i + 1);
    // Read every height first, then write, so the engine lays out once.
    const heights = list.map((row) => layer.get(row)?.getBoundingClientRect().height ?? 0);
    list.forEach((row, i) => {
      const number = gutter.get(row);
      if (number) number.style.height = `${Math.max(1, heights[i])}px`;
    });
    this.wrappedMetricsApplied = true;
    void text;
  }

  /// In the wrap mode the highlight layer wraps at the text area's width.
  applyWrapWidth(): boolean {
    const layer = this.parts.views.highlight();
    const width = this.wrapMode() ? this.el.editor.clientWidth : 0;
    if (width > 0) layer.style.width = `${width}px`;
    else layer.style.width = "";
    const changed = width !== this.lastWrapWidth;
    this.lastWrapWidth = width;
    return changed;
  }

  adoptWrappedMetrics(applied: boolean): void {
    this.wrappedMetricsApplied = applied;
  }

  setLineWrap(mode: "scroll" | "wrap"): void {
    const wrap = mode === "wrap";
    this.el.area.dataset.lineWrap = wrap ? "true" : "false";
    this.el.editor.setAttribute("wrap", wrap ? "soft" : "off");
    this.el.caretLineInput.setAttribute("wrap", wrap ? "soft" : "off");
    this.parts.metrics.invalidate();
    if (wrap) this.setHorizontalScroll(0);
    this.applyWrapWidth();
    this.parts.caretLine.hide();
    const tab = this.parts.host.activeTab();
    if (tab) {
      // Wrapping needs every row whole in the text area; the scroll mode holds very long rows in part.
      if (!lightMode(tab)) {
        this.parts.textArea.flushTextArea();
        this.parts.textArea.load(tab.text, false);
        this.el.editor.setSelectionRange(tab.selectionStart, tab.selectionEnd);
      }
      this.renderLineNumbers(tab.text);
      this.parts.painter.renderDocument(tab.text, false);
      this.refreshActiveRowMarks(tab.text);
      this.parts.minimap.updateViewport();
    }
  }
}
