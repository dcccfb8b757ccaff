/// Render scheduling: the delayed full render with its reasons, row updates
/// while typing, the incremental insert-and-remove of rows, the paste render
/// spread over frames, passing marks and the caret-row redraw.
import type { EditorParts, RenderReason, RowPainter } from "./parts.ts";
import { colouringContext, lightMode, tabScan } from "../document-language.ts";
import { editorFocused } from "./elements.ts";
import { compareRows, rowCount, rowIndex, rowOfOffset } from "../rows.ts";
import { buildRowHtml, escapeHtml, guideWidthAt, guideWidths, indentGuideHtml } from "../row-html.ts";
import { colourRow } from "../colouring.ts";
import { ROWS_NEAR_VIEW, rowsOf } from "./row-list.ts";
import { decorationsInRange, distributeToRows, type Decoration } from "../decorations.ts";
import { syntaxBoundaries, unmatchedIn } from "../syntax-scan.ts";
import { columnsInView, LONG_ROW, rowSlice, sliceHolds, slicedRowHtml, type RowSlice } from "../row-slice.ts";
import { drawnSlice } from "./boundaries.ts";


/// Rows drawn as plain text until they come near the view.
const DEFERRED_ROW = "is-deferred-row";
/// Rows past the screen's edges drawn in full at once; the rest of the rows near the view follow after the frame.
const ROWS_ON_SCREEN_MARGIN = 4;

/// A row as plain text, waiting to be drawn in full (`state` names why).
function plainRowHtml(rowText: string, state = DEFERRED_ROW, inner?: string): string {
  return `<span class="syntax-line ${state}">` + (inner ?? (rowText.length ? escapeHtml(rowText) : " ")) + "</span>";
}

/// Rows closer than this are drawn again in one run, with one pass over the decorations between them.
const RUN_GAP = 64;

/// Sorted rows cut into runs where they lie apart.
function rowRuns(rows: Iterable<number>): number[][] {
  const runs: number[][] = [];
  for (const row of [...rows].sort((a, b) => a - b)) {
    const run = runs[runs.length - 1];
    if (run && row - run[run.length - 1] <= RUN_GAP) run.push(row);
    else runs.push([row]);
  }
  return runs;
}

const MARK_KINDS = ["unmatched-pair", "lsp-diagnostic", "replace-occurrence", "match-occurrence", "multi-selection", "multi-caret"];

export class Renderer implements RowPainter {
  renderedRowCount = 0;
  renderedSelectedMatchQuery = "";
  transientRows = new Set<number>();
  /// Rows drawn with unmatched, diagnostic or passing marks.
  private markedRows = new Set<number>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private caretRowTimer: ReturnType<typeof setTimeout> | null = null;
  private transientTimer: ReturnType<typeof setTimeout> | null = null;
  private pasteGeneration = 0;
  private pendingPasteTabId: string | null = null;

  constructor(private parts: Pick<EditorParts, "caretLine" | "el" | "features" | "host" | "layout" | "metrics" | "minimap" | "scans" | "views">) {}

  // --- Decorations -----------------------------------------------------------

  /// The document's decorations in their fixed order: of from..to, the
  /// syntax boundaries and the unmatched marks there; every other mark.
  documentDecorations(text: string, from = 0, to = Infinity): { all: Decoration[]; marked: Decoration[]; query: string; transient: Decoration[] } {
    const parts = this.parts;
    const scan = tabScan(parts.scans, parts.host.activeTab(), text);
    const all: Decoration[] = [];
    const marked: Decoration[] = [];
    if (scan) {
      for (const boundary of syntaxBoundaries(scan, from, to)) all.push(boundary);
      const tab = parts.host.activeTab();
      const caretRow = tab && editorFocused(parts.el) ? rowOfOffset(text, tab.selectionEnd) : -1;
      for (const range of unmatchedIn(scan, from, to)) {
        if (caretRow > 0 && rowOfOffset(text, range.start) === caretRow) continue;
        const decoration = { start: range.start, end: range.end, className: "unmatched-pair" };
        all.push(decoration);
        marked.push(decoration);
      }
    }
    const tab = parts.host.activeTab();
    const diagnostics = tab ? parts.features.diagnostics(tab) : null;
    if (diagnostics) {
      for (const d of diagnostics) {
        const clamped = { ...d, start: Math.max(0, Math.min(text.length, d.start)), end: Math.max(0, Math.min(text.length, d.end)) };
        all.push(clamped);
        marked.push(clamped);
      }
    }
    const transient = parts.features.transientDecorations(text);
    for (const d of transient.decorations) {
      all.push(d);
      marked.push(d);
    }
    return { all, marked, query: transient.query, transient: transient.decorations };
  }

  private rowsOf(text: string, decorations: Decoration[]): Set<number> {
    const rows = new Set<number>();
    const starts = rowIndex(text).starts;
    for (const row of distributeToRows(decorations, starts, text.length).keys()) rows.add(row);
    return rows;
  }

  // --- Row markup --------------------------------------------------------------

  private tabStopPx(): number {
    return this.parts.metrics.get().characterWidth * 4;
  }

  private rowInner(text: string, row: number, start: number, end: number, decorations: Decoration[], guideWidth: number): string {
    const rowText = text.slice(start, end);
    const build = (shown: string) => {
      const segments = colourRow(shown, start, colouringContext(this.parts.scans, this.parts.host.activeTab(), text));
      const extra = this.parts.features.rowDecorations(shown, start, segments);
      return buildRowHtml(shown, start, extra.length ? decorations.concat(extra) : decorations, segments);
    };
    const slice = this.viewSlice(rowText);
    const m = this.parts.metrics.get();
    return (slice ? slicedRowHtml(rowText, slice, m.characterWidth, m.tabSize, build) : build(rowText)) + indentGuideHtml(guideWidth, this.tabStopPx());
  }

  /// The slice of a very long row that the highlight layer draws: the
  /// columns in view with a margin (null for a row drawn whole).
  private viewSlice(rowText: string): RowSlice | null {
    if (rowText.length <= LONG_ROW || this.parts.layout.wrapMode()) return null;
    const { from, to } = this.columnsInView(rowText);
    return rowSlice(rowText, from, to);
  }

  private columnsInView(rowText: string): { from: number; to: number } {
    const m = this.parts.metrics.get();
    return columnsInView(rowText, this.parts.layout.horizontalScrollLeft(), this.parts.el.editor.clientWidth, m.characterWidth, m.tabSize);
  }

  /// A row off screen as plain text; a very long one as its slice in view.
  private plainRow(rowText: string, state = DEFERRED_ROW): string {
    const slice = this.viewSlice(rowText);
    if (!slice) return plainRowHtml(rowText, state);
    const m = this.parts.metrics.get();
    return plainRowHtml(rowText, state, slicedRowHtml(rowText, slice, m.characterWidth, m.tabSize, escapeHtml));
  }

  refreshSlicedRows(text: string): void {
    const parts = this.parts;
    if (lightMode(parts.host.activeTab()) || !parts.host.activeTab() || parts.layout.wrapMode()) return;
    const layer = rowsOf(parts.views.highlight());
    const starts = rowIndex(text).starts;
    const total = starts.length;
    if (layer.length !== total) return;
    const { start, end } = parts.layout.visibleRowRange(text, 0);
    const stale: number[] = [];
    const m = parts.metrics.get();
    for (let row = rowOfOffset(text, start); row <= Math.min(total, rowOfOffset(text, end)); row++) {
      const rowStart = starts[row - 1];
      const rowEnd = row < total ? starts[row] - 1 : text.length;
      if (rowEnd - rowStart <= LONG_ROW) continue;
      const span = layer.get(row);
      const slice = span ? drawnSlice(span) : null;
      if (!span || !slice) continue;
      const rowText = text.slice(rowStart, rowEnd);
      const { from, to } = this.columnsInView(rowText);
      if (!sliceHolds(slice, from, to, rowText.length)) stale.push(row);
    }
    if (!stale.length) return;
    const deferred = stale.filter((row) => layer.get(row)!.classList.contains(DEFERRED_ROW));
    const drawn = stale.filter((row) => !deferred.includes(row));
    for (const row of deferred) {
      const rowText = text.slice(starts[row - 1], row < total ? starts[row] - 1 : text.length);
      const slice = this.viewSlice(rowText);
      if (slice) layer.get(row)!.innerHTML = slicedRowHtml(rowText, slice, m.characterWidth, m.tabSize, escapeHtml);
    }
    if (drawn.length) this.renderRows(text, drawn, undefined, false);
  }

  private rowsHtml(text: string, first: number, last: number, byRow: Map<number, Decoration[]>, widths: number[] | null): string[] {
    const starts = rowIndex(text).starts;
    const rows = starts.length;
    const lookup = (r: number) => (r >= 1 && r <= rows ? text.slice(starts[r - 1], r < rows ? starts[r] - 1 : text.length) : null);
    const html: string[] = [];
    for (let row = first; row <= last; row++) {
      const start = starts[row - 1];
      const end = row < rows ? starts[row] - 1 : text.length;
      const width = widths ? widths[row - 1] : guideWidthAt(lookup, row);
      html.push('<span class="syntax-line">' + this.rowInner(text, row, start, end, byRow.get(row) ?? [], width) + "</span>");
    }
    return html;
  }

  // --- Full render -------------------------------------------------------------

  renderDocument(text: string, rebuildMinimap = true): void {
    const parts = this.parts;
    // A full render makes any render cancelled by input unnecessary.
    if (this.cancelled?.rebuildMinimap) rebuildMinimap = true;
    this.cancelled = null;
    this.cancelPasteRender();
    parts.caretLine.hide();
    const layer = parts.views.highlight();
    if (lightMode(parts.host.activeTab())) {
      // The layer is hidden in light mode and nothing reads it: it holds no
      // text, as handing it the document would join a text held in pieces.
      rowsOf(layer).clear();
      this.renderedRowCount = rowCount(text);
      this.transientRows.clear();
      this.markedRows.clear();
      if (rebuildMinimap) parts.minimap.clear();
      parts.layout.syncLayers();
      return;
    }
    parts.layout.measureRowPitch();
    const starts = rowIndex(text).starts;
    const rows = starts.length;
    const { all, marked, query, transient } = this.documentDecorations(text);
    const byRow = distributeToRows(all, starts, text.length);
    const rowTexts: string[] = new Array(rows);
    for (let row = 1; row <= rows; row++) rowTexts[row - 1] = text.slice(starts[row - 1], row < rows ? starts[row] - 1 : text.length);
    const widths = guideWidths(rowTexts);
    // Rows away from the view are written as plain text and drawn in full as
    // they come near it: colouring and marking every row of a long document
    // at once costs seconds and an element per token, whitespace run and guide.
    // In the scroll mode only the rows on screen are drawn in full at once,
    // the rows near them once the frame is painted (by the layer move below).
    const near = parts.layout.rowsNearView(text);
    const full = parts.layout.wrapMode() ? near : this.rowsOnScreen(text);
    const html = this.rowsHtml(text, full.first, full.last, byRow, widths);
    if (full.first > 1 || full.last < rows) {
      const before: string[] = new Array(full.first - 1);
      for (let row = 1; row < full.first; row++) before[row - 1] = this.plainRow(rowTexts[row - 1]);
      const after: string[] = new Array(rows - full.last);
      for (let row = full.last + 1; row <= rows; row++) after[row - full.last - 1] = this.plainRow(rowTexts[row - 1]);
      rowsOf(layer).setRows(before.concat(html, after), true, parts.layout.wrapMode() ? undefined : near);
    } else rowsOf(layer).setRows(html);
    parts.layout.applyWrapWidth();
    this.renderedRowCount = rows;
    this.renderedSelectedMatchQuery = query;
    this.transientRows = this.rowsOf(text, transient);
    this.markedRows = this.rowsOf(text, marked);
    if (rebuildMinimap) parts.minimap.render(text);
    else parts.minimap.markSearchResults(text);
    parts.layout.applyWrappedHeights(text, null);
    parts.layout.syncLayers();
  }

  /// The rows on screen and a few past its edges, by the row pitch.
  private rowsOnScreen(text: string): { first: number; last: number } {
    const { start, end } = this.parts.layout.visibleRowRange(text, ROWS_ON_SCREEN_MARGIN, true);
    return { first: rowOfOffset(text, start), last: rowOfOffset(text, end) };
  }

  /// Light mode after an edit: the count of rows drawn when the edit added or
  /// removed rows (`rows`, else null).
  lightModeEdited(rows: number | null): void {
    if (rows !== null) this.renderedRowCount = rows;
  }

  renderDocumentNow(rebuildMinimap = true): void {
    this.cancelScheduledRender();
    const tab = this.parts.host.activeTab();
    if (!tab) return;
    this.parts.layout.renderLineNumbers(tab.text);
    this.renderDocument(tab.text, rebuildMinimap);
    this.parts.host.refreshStatus();
    this.parts.features.refreshSymbols();
  }

  scheduleRender(delay = 120, rebuildMinimap = true, reason: RenderReason = "document-change"): void {
    this.cancelScheduledRender();
    this.cancelled = null;
    this.pending = { delay, rebuildMinimap, reason };
    this.timer = setTimeout(() => {
      this.timer = null;
      this.pending = null;
      this.runReason(reason, rebuildMinimap);
    }, delay);
  }

  private pending: { delay: number; rebuildMinimap: boolean; reason: RenderReason } | null = null;
  private cancelled: { delay: number; rebuildMinimap: boolean; reason: RenderReason } | null = null;
  private caretRowCancelled = false;

  /// Input events and the view restore cancel a pending render so typing never
  /// waits for it; the render is remembered and armed again afterwards, so a
  /// fallback render is never lost and the screen never keeps stale rows.
  suspendPendingRenders(): void {
    if (this.timer !== null && this.pending) {
      const merged = this.cancelled ? { ...this.pending, rebuildMinimap: this.pending.rebuildMinimap || this.cancelled.rebuildMinimap } : this.pending;
      this.cancelled = merged;
    }
    this.cancelScheduledRender();
    if (this.caretRowTimer !== null) this.caretRowCancelled = true;
    this.cancelCaretRowRender();
  }

  /// Arms the renders that `suspendPendingRenders` cancelled, unless newer ones are pending.
  rearmSuspendedRenders(): void {
    const cancelled = this.cancelled;
    this.cancelled = null;
    if (cancelled && this.timer === null) this.scheduleRender(cancelled.delay, cancelled.rebuildMinimap, cancelled.reason);
    if (this.caretRowCancelled && this.caretRowTimer === null) this.scheduleCaretRowRender();
    this.caretRowCancelled = false;
  }

  private runReason(reason: RenderReason, rebuildMinimap: boolean): void {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab) return;
    if (reason === "theme-change") {
      parts.host.refreshStatus();
      return;
    }
    if (reason === "metrics-change") {
      parts.metrics.invalidate();
      parts.layout.invalidateScrollbar();
      parts.layout.renderLineNumbers(tab.text);
      this.renderDocument(tab.text, false);
      parts.caretLine.refreshEditingLineLayer(tab.text);
      parts.layout.syncLayers();
      parts.caretLine.show(tab.text);
      return;
    }
    parts.layout.renderLineNumbers(tab.text);
    this.renderDocument(tab.text, reason === "document-change" ? rebuildMinimap : false);
    parts.host.refreshStatus();
    parts.features.refreshSymbols();
    parts.caretLine.show(tab.text);
  }

  /// Draws in full the plain rows that are now on screen, and those near it
  /// once the frame is painted (a jump or a fast scroll then waits only for
  /// the rows it shows). While a tab is entered, the rows near the view wait
  /// until the frame after the one that ends the entry is painted: drawing
  /// them right after that frame's rendering would hold the page while the
  /// entry's coloured rows are still being painted.
  drawRowsNearView(): void {
    this.drawRowsAround(ROWS_ON_SCREEN_MARGIN);
    if (this.nearRowsPending) return;
    this.nearRowsPending = true;
    const entering = this.parts.views.entering;
    requestAnimationFrame(() =>
      setTimeout(() => {
        this.nearRowsPending = false;
        if (entering || this.parts.views.entering) this.drawRowsNearView();
        else {
          this.drawRowsAround(ROWS_NEAR_VIEW);
          this.parts.layout.unmakeRowsAwayFromView();
        }
      }, 0),
    );
  }

  private nearRowsPending = false;

  private drawRowsAround(overscan: number): void {
    const parts = this.parts;
    if (lightMode(parts.host.activeTab())) return;
    const layer = rowsOf(parts.views.highlight());
    if (!layer.hasDeferredRows) return;
    const tab = parts.host.activeTab();
    if (!tab || layer.length !== rowCount(tab.text)) return;
    const { start, end } = parts.layout.visibleRowRange(tab.text, overscan);
    const first = rowOfOffset(tab.text, start);
    const last = rowOfOffset(tab.text, end);
    const rows: number[] = [];
    for (let row = first; row <= last; row++) if (layer.get(row)?.classList.contains(DEFERRED_ROW)) rows.push(row);
    if (rows.length) this.renderRows(tab.text, rows, undefined, false);
  }

  cancelScheduledRender(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.pending = null;
  }

  // --- Row updates -------------------------------------------------------------

  /// Redraws one row of the highlight layer from the text.
  renderRow(text: string, row: number): void {
    this.renderRows(text, [row]);
  }

  /// Redraws a set of rows with one decoration pass (their minimap strips too,
  /// unless only their drawing changes).
  renderRows(text: string, rows: Iterable<number>, decorations?: Decoration[], updateMinimap = true): void {
    const parts = this.parts;
    if (lightMode(parts.host.activeTab()) || !parts.host.activeTab()) return;
    const layer = rowsOf(parts.views.highlight());
    // Row bounds come from the split's lookups: its whole array of row
    // starts is made anew for each edited text, and is not needed here.
    const index = rowIndex(text);
    const total = index.count;
    const list = [...new Set(rows)].filter((r) => r >= 1 && r <= total && r <= layer.length).sort((a, b) => a - b);
    if (list.length === 0) return;
    const all = decorations ?? this.documentDecorations(text, index.rowStart(list[0]), index.rowEnd(list[list.length - 1]) + 1).all;
    const lookup = (r: number) => (r >= 1 && r <= total ? text.slice(index.rowStart(r), index.rowEnd(r)) : null);
    for (const row of list) {
      const start = index.rowStart(row);
      const end = index.rowEnd(row);
      const span = layer.get(row)!;
      span.innerHTML = this.rowInner(text, row, start, end, decorationsInRange(all, start, end), guideWidthAt(lookup, row));
      if (span.className !== "syntax-line") span.className = "syntax-line";
      const hasMark = decorationsInRange(all, start, end).some((d) => MARK_KINDS.includes(d.className));
      if (hasMark) this.markedRows.add(row);
      else this.markedRows.delete(row);
      if (updateMinimap) parts.minimap.replaceRow(text, row);
    }
    if (parts.layout.wrapMode()) parts.layout.applyWrappedHeights(text, list);
  }

  // --- Structural updates ----------------------------------------------------------

  private structuralPreconditions(before: string, change: ReturnType<typeof compareRows>): boolean {
    if (!change) return false;
    const parts = this.parts;
    const oldRows = rowCount(before);
    if (rowsOf(parts.views.highlight()).length !== oldRows || rowsOf(parts.views.gutter()).length !== oldRows) return false;
    if (parts.minimap.shown() && rowsOf(parts.minimap.content()).length !== oldRows) return false;
    return change.startRow >= 1 && change.startRow <= oldRows + 1 && change.startRow + change.removedRows - 1 <= oldRows;
  }

  private spliceRows(parent: HTMLElement, startRow: number, removed: number, rows: string[]): void {
    rowsOf(parent).splice(startRow, removed, rows);
  }

  /// Maps a row of the old text to the new one around a change.
  private remap(rows: Iterable<number>, change: NonNullable<ReturnType<typeof compareRows>>): number[] {
    const result: number[] = [];
    const shift = change.insertedRows - change.removedRows;
    for (const row of rows) {
      if (row < change.startRow) result.push(row);
      else if (row >= change.startRow + change.removedRows) result.push(row + shift);
    }
    return result;
  }

  /// The incremental insert-and-remove of rows; true when applied.
  applyStructuralUpdate(before: string, after: string, commentRows: number[] = []): boolean {
    const parts = this.parts;
    if (before === after) return true;
    const change = compareRows(before, after);
    if (!change) return true;
    if (lightMode(parts.host.activeTab())) {
      rowsOf(parts.views.highlight()).clear();
      this.renderedRowCount = rowCount(after);
      parts.layout.refreshActiveRowMarks(after);
      return true;
    }
    if (!this.structuralPreconditions(before, change)) return false;
    const previouslyMarked = this.remap(this.markedRows, change);
    const rows = rowIndex(after);
    const starts = rows.starts;
    const last = change.startRow + change.insertedRows - 1;
    // The rows put in need their boundaries and unmatched marks; the other marks are the document's.
    const { all, marked, query, transient } = this.documentDecorations(after, rows.rowStart(change.startRow), rows.rowEnd(Math.max(change.startRow, last)) + 1);
    const byRow = distributeToRows(all, starts, after.length);
    this.spliceRows(parts.views.highlight(), change.startRow, change.removedRows, this.rowsHtml(after, change.startRow, last, byRow, null));
    this.spliceRows(parts.views.gutter(), change.startRow, change.removedRows, new Array(change.insertedRows).fill('<span class="line-number"></span>'));
    if (parts.minimap.shown()) {
      this.spliceRows(parts.minimap.content(), change.startRow, change.removedRows, parts.minimap.rowsHtml(after, change.startRow, last));
      parts.minimap.markSearchResults(after);
    }
    rowsOf(parts.views.gutter()).dropClass("is-diagnostic");
    this.renderedRowCount = starts.length;
    this.renderedSelectedMatchQuery = query;
    this.transientRows = this.rowsOf(after, transient);
    const nowMarked = this.rowsOf(after, marked);
    const redraw = new Set<number>([...commentRows, ...previouslyMarked, ...nowMarked]);
    for (let row = change.startRow; row <= last; row++) redraw.delete(row);
    this.markedRows = nowMarked;
    // Each run of rows drawn again gets the decorations of its own rows (those made above are the rows put in's).
    for (const run of rowRuns(redraw)) this.renderRows(after, run);
    parts.layout.applyWrappedHeights(after, parts.layout.wrapMode() ? this.rangeList(change.startRow, last) : null);
    parts.layout.refreshActiveRowMarks(after);
    parts.layout.syncLayers();
    parts.host.saveSession();
    return true;
  }

  private rangeList(first: number, last: number): number[] {
    const list: number[] = [];
    for (let row = first; row <= last; row++) list.push(row);
    return list;
  }

  // --- Paste render --------------------------------------------------------------

  cancelPasteRender(): void {
    if (this.pendingPasteTabId !== null) {
      this.pasteGeneration++;
      this.pendingPasteTabId = null;
      delete this.parts.el.area.dataset.deferredPasteRender;
    }
  }

  pasteRenderPending(tabId: string): boolean {
    return this.pendingPasteTabId === tabId;
  }

  /// Shows pasted rows at once as plain text and colours them over frames.
  renderPasteDeferred(before: string, after: string, commentRows: number[] = []): boolean {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    if (!tab || lightMode(parts.host.activeTab())) return false;
    const change = compareRows(before, after);
    if (!change) return true;
    if (!this.structuralPreconditions(before, change)) return false;
    const previouslyMarked = this.remap(this.markedRows, change);
    const starts = rowIndex(after).starts;
    const last = change.startRow + change.insertedRows - 1;
    const plain: string[] = [];
    for (let row = change.startRow; row <= last; row++) {
      const rowText = after.slice(starts[row - 1], row < starts.length ? starts[row] - 1 : after.length);
      plain.push(this.plainRow(rowText, "is-pending-paste-render"));
    }
    this.spliceRows(parts.views.highlight(), change.startRow, change.removedRows, plain);
    this.spliceRows(parts.views.gutter(), change.startRow, change.removedRows, new Array(change.insertedRows).fill('<span class="line-number"></span>'));
    if (parts.minimap.shown()) this.spliceRows(parts.minimap.content(), change.startRow, change.removedRows, parts.minimap.rowsHtml(after, change.startRow, last));
    this.renderedRowCount = starts.length;
    this.renderedSelectedMatchQuery = "";
    this.transientRows.clear();
    if (parts.layout.wrapMode()) parts.layout.applyWrappedHeights(after, this.rangeList(change.startRow, last));
    parts.layout.refreshActiveRowMarks(after);
    parts.layout.syncLayers();
    const generation = ++this.pasteGeneration;
    this.pendingPasteTabId = tab.id;
    parts.el.area.dataset.deferredPasteRender = "true";
    const pastedText = after;
    const initial = [...this.rangeList(change.startRow, last), ...commentRows, ...previouslyMarked];
    requestAnimationFrame(() => this.pasteFrames(generation, tab.id, pastedText, initial));
    return true;
  }

  private pasteFrames(generation: number, tabId: string, pastedText: string, initialRows: number[]): void {
    const parts = this.parts;
    if (generation !== this.pasteGeneration) return;
    const tab = parts.host.activeTab();
    if (!tab || tab.id !== tabId) return;
    let text = tab.text;
    let rows: number[];
    if (text !== pastedText) {
      // Typing during the paste render: start over with every row of the current text.
      if (rowsOf(parts.views.highlight()).length !== rowCount(text)) {
        this.pendingPasteTabId = null;
        delete parts.el.area.dataset.deferredPasteRender;
        this.renderDocumentNow();
        return;
      }
      rows = this.rangeList(1, rowCount(text));
    } else {
      const { marked } = this.documentDecorations(text);
      rows = [...new Set([...initialRows, ...this.rowsOf(text, marked)])].filter((r) => r >= 1 && r <= rowCount(text)).sort((a, b) => a - b);
    }
    const decorations = this.documentDecorations(text).all;
    let index = 0;
    const step = () => {
      if (generation !== this.pasteGeneration) return;
      const current = parts.host.activeTab();
      if (!current || current.id !== tabId) return;
      if (current.text !== text) {
        this.pasteFrames(generation, tabId, pastedText, []);
        return;
      }
      const began = performance.now();
      const batch: number[] = [];
      while (index < rows.length && (batch.length === 0 || performance.now() - began < 7)) {
        batch.push(rows[index++]);
        this.renderRows(text, [batch[batch.length - 1]], decorations);
      }
      if (index < rows.length) {
        requestAnimationFrame(step);
        return;
      }
      this.pendingPasteTabId = null;
      delete parts.el.area.dataset.deferredPasteRender;
      const { marked, query, transient } = this.documentDecorations(text);
      this.markedRows = this.rowsOf(text, marked);
      this.renderedSelectedMatchQuery = query;
      this.transientRows = this.rowsOf(text, transient);
      parts.layout.refreshActiveRowMarks(text);
      parts.minimap.markSearchResults(text);
      parts.layout.syncLayers();
      parts.host.saveSession();
      if (document.activeElement === parts.el.editor) parts.caretLine.show(text);
    };
    text = tab.text;
    step();
  }

  // --- Passing marks and the caret row -----------------------------------------------

  scheduleTransientDecorations(): void {
    const host = this.parts.host;
    const tab = host.activeTab();
    if (!tab) return;
    const now = this.parts.features.transientDecorations(tab.text);
    if (!now.query && !this.renderedSelectedMatchQuery && this.transientRows.size === 0 && now.decorations.length === 0) return;
    if (this.transientTimer !== null) clearTimeout(this.transientTimer);
    this.transientTimer = setTimeout(() => {
      this.transientTimer = null;
      const current = host.activeTab();
      if (current) this.refreshTransientDecorations(current.text);
    }, 80);
  }

  refreshTransientDecorations(text: string, previousRows: Set<number> = this.transientRows): void {
    const { all, query, transient } = this.documentDecorations(text);
    const rows = this.rowsOf(text, transient);
    this.renderRows(text, new Set([...rows, ...previousRows]), all);
    this.transientRows = rows;
    this.renderedSelectedMatchQuery = query;
    this.parts.minimap.markSearchResults(text);
  }

  scheduleCaretRowRender(delay = 160): void {
    this.cancelCaretRowRender();
    this.caretRowCancelled = false;
    this.caretRowTimer = setTimeout(() => {
      this.caretRowTimer = null;
      const tab = this.parts.host.activeTab();
      if (tab) this.parts.caretLine.renderCaretRow(tab.text);
    }, delay);
  }

  cancelCaretRowRender(): void {
    if (this.caretRowTimer !== null) clearTimeout(this.caretRowTimer);
    this.caretRowTimer = null;
  }

  adoptRendered(rows: number, selectedMatchQuery: string): void {
    this.renderedRowCount = rows;
    this.renderedSelectedMatchQuery = selectedMatchQuery;
  }

  forgetTransientRows(): void {
    this.transientRows.clear();
  }
}
