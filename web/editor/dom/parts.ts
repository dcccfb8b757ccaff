/// What the parts of the editor offer each other. Each part is built with
/// the parts it calls (a `Pick` of `EditorParts`) and reaches them only
/// through these interfaces; what a part owns, the others read and never write.
import type { EditorElements } from "./elements.ts";
import type { EditorHost, EditorTab } from "../environment.ts";
import type { EditorFeatures } from "../features.ts";
import type { TextMetrics } from "./metrics.ts";
import type { Decoration } from "../decorations.ts";
import type { TextChange } from "../text-change.ts";
import type { RowIndex } from "../rows.ts";
import type { WindowRows } from "../row-window.ts";
import type { Transaction } from "../transaction.ts";
import type { TextVersions } from "../text-version.ts";
import type { HistoryResult } from "../undo.ts";
import type { SyntaxScan } from "../syntax-scan.ts";
import type { RenderReason } from "../../shell/hooks.ts";
import type { ViewSnapshot } from "../../documents/editor-link.ts";

export type { RenderReason } from "../../shell/hooks.ts";
export type SelectionDirection = "forward" | "backward" | "none";

/// The view of a tab kept across a save dialog or the Markdown preview (the tab record's form).
export type { ViewSnapshot } from "../../documents/editor-link.ts";

/// The measures of the editor's text, read once until they are invalidated.
export interface Metrics {
  get(): TextMetrics;
  invalidate(): void;
}

/// What the dispatch needs from the page: the effects of an edit outside the editor.
export interface DispatchHost {
  dropDiagnostics(tab: EditorTab): void;
  /// `before` and `change`: the text the edit was made on and the edit;
  /// `rows`: the new text's row count when the edit carried its row split.
  tabChanged(tab: EditorTab, before: string, change: TextChange | null, rows?: number, versions?: TextVersions): void;
}

/// The text area's side of a change (its copy of the text may lag behind the document).
export interface TextAreaWriter {
  /// At once while the text area has the focus, else once typing pauses.
  updateTextArea(text: string, change: TextChange | null, start: number, end: number): void;
  /// Once typing pauses.
  deferTextArea(text: string, start: number, end: number): void;
  /// At once, replacing only the changed range (found by comparison without a change).
  writeTextArea(text: string, change?: TextChange | null): void;
  /// Sets the text area's selection at once (after `writeTextArea`).
  selectTextArea(start: number, end: number): void;
  /// In light mode, writes a change into the text area's window at once, with
  /// the selection after it, and gives the rows of the document it leads to
  /// (their `text` is that document); null outside light mode or when the
  /// change does not fit the text area.
  writeWindow(before: string, change: TextChange, selection: { start: number; end: number }): RowIndex | null;
}

/// How the text area takes a dispatched change: `follow`, `defer` and `now`
/// as the writer's methods above (`now-compared` finds the range by comparing
/// with the text area's own value); `none` when it holds the text already.
export type TextAreaTake = "follow" | "defer" | "now" | "now-compared" | "none";

/// The selection before a change that its undo step returns to, with the text
/// it was taken on (by default the transaction's text before).
export interface UndoFrom {
  beforeText?: string;
  beforeStart: number;
  beforeEnd: number;
}

export interface DispatchOptions {
  textArea: TextAreaTake;
  /// In light mode, when the engine has changed the text area's window
  /// already: the document it holds now and the change from it to the
  /// transaction's text after, written into the window in place of `textArea`.
  windowFrom?: { text: string; change: TextChange };
  /// Recorded as one undo step from this selection; nothing is recorded without it.
  undoFrom?: UndoFrom | null;
  /// False when the change needs no announcing: it was announced already (a
  /// composition's steps) or the tab takes over a text it held all along.
  announce?: boolean;
}

/// The one writer of a tab's text, selection and undo history.
export interface Dispatch {
  /// The text's versions before and after the transaction.
  dispatch(tab: EditorTab, transaction: Transaction, options: DispatchOptions): TextVersions;
  select(tab: EditorTab, start: number, end: number): void;
  recordUndo(tab: EditorTab, beforeText: string, beforeStart: number, beforeEnd: number, afterText: string, afterStart: number, afterEnd: number): void;
  stepHistory(tab: EditorTab, direction: "undo" | "redo"): HistoryResult | null;
  forgetHistory(tabId: string): void;
  historyDepth(tabId: string): { undo: number; redo: number };
}

/// The text area's copy of a document with very long rows, each held as a
/// slice of itself (the scroll mode outside light mode).
/// The vertical scroll of a text area that holds a window of rows (window-scroll.ts).
export interface WindowScrolling {
  readonly held: boolean;
  hold(on: boolean): void;
  top(win: WindowRows): number;
  height(win: WindowRows): number;
  setTop(win: WindowRows, top: number): void;
  rowsInView(rows: number, top: number, paddingTop: number): { first: number; last: number };
}

export interface HeldCuts {
  readonly active: boolean;
  /// `focus`: the document offset the rows are held around (else the text area's own caret).
  load(text: string, focus?: number): void;
  documentText(): string;
  selection(): { start: number; end: number; direction: SelectionDirection };
  select(start: number, end: number, direction: SelectionDirection): void;
  replaceRange(replacement: string, start: number, end: number, mode: SelectionMode): void;
  scrollWidth(): number;
  /// Whether it holds a window of rows and scrolls within it; the scroll in document terms then.
  readonly windowed: boolean;
  scrollTop(): number;
  scrollHeight(): number;
  scrollTo(top: number): void;
  /// Leaves the text area to another holder: nothing held, its own scroll.
  release(): void;
}

/// The window of rows the text area holds in light mode (its value and
/// selection are read and written in document terms either way).
export interface TextWindowPart {
  load(text: string, windowed: boolean, focus?: number): void;
  changeBetween(before: string, after: string): TextChange | null | undefined;
  /// The rows of the document the window is cut from, carried across its changes; null outside light mode.
  documentRows(): RowIndex | null;
}

/// The text area's copy of the document, which may lag behind it while typing.
export interface TextAreaSync extends TextAreaWriter {
  /// Gives the text area a tab's document: a window of its rows in light mode, else all of it;
  /// a document cut into held rows is held around `focus` (the tab's caret) when given.
  load(text: string, windowed: boolean, focus?: number): void;
  /// The change the engine made inside the window between two documents; undefined when unknown.
  windowChange(before: string, after: string): TextChange | null | undefined;
  /// The rows of the document in light mode (the window keeps them); null outside it.
  windowRows(): RowIndex | null;
  deferTextArea(text: string, start: number, end: number): void;
  textAreaPending(): boolean;
  pendingTextAreaSelection(): { start: number; end: number; direction: SelectionDirection } | null;
  updateTextArea(text: string, change: TextChange | null, start: number, end: number): void;
  flushTextArea(): void;
  dropPendingTextArea(): void;
  setTextAreaSelection(start: number, end: number, direction?: SelectionDirection): void;
  selectTextArea(start: number, end: number): void;
  writeTextArea(text: string, change?: TextChange | null): void;
}

/// The text surface: row geometry, scrolling, the gutter, the current-line band and the wrap modes.
export interface Layout {
  readonly wrappedMetricsApplied: boolean;
  wrapMode(): boolean;
  rowGeometry(text: string, row: number): { top: number; height: number };
  visibleRowRange(text: string, overscan?: number, byPitch?: boolean): { start: number; end: number };
  /// Rows on screen plus an overscan either side, by the scroll-mode measure.
  rowsNearView(text: string): { first: number; last: number };
  /// Unmakes the layers' rows the view has left (rows away from the view of a long document).
  unmakeRowsAwayFromView(): void;
  horizontalScrollLeft(): number;
  setHorizontalScroll(x: number): void;
  refreshHorizontalScrollbar(): void;
  invalidateScrollbar(): void;
  measureRowPitch(): void;
  /// Holds the text area's height for the row ranges until released (a tab's entry writes its text and layers between).
  holdViewHeight(): void;
  releaseViewHeight(): void;
  syncLayers(updateMinimap?: boolean): void;
  revealCaret(text: string, offset: number, row?: number): void;
  revealRange(text: string, start: number): void;
  refreshActiveRowMarks(text: string): void;
  renderLineNumbers(text: string): void;
  applyWrappedHeights(text: string, rows: number[] | null): void;
  applyWrapWidth(): boolean;
  /// A kept view comes back with the gutter heights it was drawn with.
  adoptWrappedMetrics(applied: boolean): void;
  setLineWrap(mode: "scroll" | "wrap"): void;
}

/// The document's decorations in their fixed order.
export interface DocumentDecorations {
  all: Decoration[];
  marked: Decoration[];
  query: string;
  transient: Decoration[];
}

/// The row painter: full and incremental renders of the highlight layer, and their scheduling.
export interface RowPainter {
  readonly renderedRowCount: number;
  readonly renderedSelectedMatchQuery: string;
  readonly transientRows: ReadonlySet<number>;
  /// The decorations of the document; of rows touching from..to only, when given
  /// (the syntax boundaries are made for that range; the marks are always all).
  documentDecorations(text: string, from?: number, to?: number): DocumentDecorations;
  renderDocument(text: string, rebuildMinimap?: boolean): void;
  /// Light mode after an edit (`rows`: the new count when it added or removed rows, else null).
  lightModeEdited(rows: number | null): void;
  renderDocumentNow(rebuildMinimap?: boolean): void;
  scheduleRender(delay?: number, rebuildMinimap?: boolean, reason?: RenderReason): void;
  cancelScheduledRender(): void;
  suspendPendingRenders(): void;
  rearmSuspendedRenders(): void;
  drawRowsNearView(): void;
  renderRow(text: string, row: number): void;
  renderRows(text: string, rows: Iterable<number>, decorations?: Decoration[], updateMinimap?: boolean): void;
  /// Redraws the very long rows in view whose drawn slice no longer covers the columns in view.
  refreshSlicedRows(text: string): void;
  applyStructuralUpdate(before: string, after: string, commentRows?: number[]): boolean;
  cancelPasteRender(): void;
  pasteRenderPending(tabId: string): boolean;
  renderPasteDeferred(before: string, after: string, commentRows?: number[]): boolean;
  scheduleTransientDecorations(): void;
  /// Redraws at once the rows whose passing marks changed, and the minimap's search marks.
  refreshTransientDecorations(text: string): void;
  scheduleCaretRowRender(delay?: number): void;
  cancelCaretRowRender(): void;
  /// A kept view or snapshot comes back drawn: its row count and match query are the painter's again.
  adoptRendered(rows: number, selectedMatchQuery: string): void;
  forgetTransientRows(): void;
}

/// The caret-line editor: the one-row text area over the caret's row.
export interface CaretLineEditor {
  /// Document offsets of the text it holds: its row, or a slice of a very
  /// long row around the caret (null while hidden).
  readonly start: number | null;
  readonly end: number | null;
  /// The document offset of the row it edits.
  readonly rowStart: number | null;
  readonly selection: { start: number; end: number } | null;
  show(text: string, selectionStart?: number, selectionEnd?: number): void;
  showsAlready(text: string, start: number, end: number): boolean;
  showPreview(rowText: string, rowStart: number, row: number): void;
  hide(): void;
  /// After an edit made in the editor: it holds its value from the same start.
  noteEdit(): void;
  alignHorizontally(): void;
  commitRow(text: string): void;
  renderCaretRow(text: string): void;
  refreshEditingLineLayer(text: string): void;
  drawSelectionSurface(drag?: { start: number; end: number }): void;
  currentSelection(): { start: number; end: number; direction: SelectionDirection };
  commitSelection(): { start: number; end: number };
}

/// The view of the active tab kept across save dialogs and put back after window moves.
export interface ViewRestore {
  captureViewSnapshot(): ViewSnapshot;
  restoreViewSnapshot(tab: EditorTab, snapshot: ViewSnapshot): void;
  stopSnapshotRestore(): void;
  scheduleViewRestore(delay?: number): void;
  resumeViewRestore(): void;
  viewRestorePending(): boolean;
  cancelViewRestore(): void;
  /// Where the focus went last (a restore only puts it back into the editor).
  noteFocus(inEditor: boolean): void;
}

/// The minimap beside the text.
export interface MinimapView {
  shown(): boolean;
  /// Whether it is shown while `tab` is the active one.
  shownFor(tab: EditorTab | null): boolean;
  content(): HTMLElement;
  clear(): void;
  render(text: string): void;
  /// Empties the rows and makes them again in the third frame, from the active tab's text then.
  renderPaintedLater(): void;
  /// Makes at once the rows left for later, from `text`.
  finishLaterRender(text: string): void;
  /// The rows in place are shown by the engine only from `frames` frames on (three unless given).
  holdPaint(frames?: number): void;
  rowsHtml(text: string, first: number, last: number): string[];
  replaceRow(text: string, row: number): void;
  markSearchResults(text: string): void;
  updateViewport(): void;
  /// Unmakes the strips the track's view has left (of a long document).
  unmakeAwayFromView(): void;
  applyVisibility(updateViewport?: boolean): void;
  applyContrast(): void;
}

/// The layer sets of the tabs: the active one, the kept views and snapshots, and entering a tab.
export interface ViewCache {
  /// True while a tab is being entered: scroll events only move the layers.
  readonly entering: boolean;
  /// While a tab is being entered (not in light mode): the scroll position its view takes, by which rows are picked.
  readonly entryScrollTop: number | null;
  highlight(): HTMLElement;
  gutter(): HTMLElement;
  minimapContent(): HTMLElement;
  enterTab(tab: EditorTab): void;
  leaveTab(tab: EditorTab): void;
  captureView(tab: EditorTab): void;
  endEntry(): void;
  hasValidKeptView(tab: EditorTab): boolean;
  forgetTab(tabId: string): void;
  showLoader(): number;
  hideLoader(token: number): void;
}

/// What the state of the text and selection was before an input event.
export interface InputSnapshot {
  beforeText: string;
  beforeStart: number;
  beforeEnd: number;
}

/// The edit primitives and the selection sync.
export interface EditCommands {
  replaceRange(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  applyEdit(transaction: Transaction, undoFrom: UndoFrom, keepCarets: boolean): void;
  replaceRangeDeferred(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  insertAtCaret(text: string): void;
  syncTabFromEditor(selectionStart?: number, selectionEnd?: number): void;
  snapshotSelection(): InputSnapshot;
  scanRowsForEdit(before: string, after: string, change: TextChange | null, versions?: TextVersions): number[];
  redrawForEdit(before: string, after: string, change: TextChange | null, extraRows?: number[], versions?: TextVersions): boolean;
  undo(): boolean;
  redo(): boolean;
  scheduleSelectionSync(): void;
  dropSelectionSync(): void;
  syncSelection(): void;
  moveCaretTo(offset: number): void;
  caretToRowEnd(): void;
  caretToDocumentEnd(): void;
  selectAll(): void;
}

/// Keyboard, input-method and clipboard input.
export interface InputState {
  /// True while either surface is composing.
  readonly composing: boolean;
  reset(): void;
}

/// Pointer selection.
export interface PointerState {
  dragging(): boolean;
}

/// The kept syntax scan of the active document.
export interface SyntaxScans {
  scan(text: string, language: string | null, version?: number): SyntaxScan;
  /// Carries the scan across an edit, or drops it.
  update(before: string, after: string, change: TextChange | null, language: string | null, versions?: TextVersions): void;
  /// Rescans when the caret's row starts a comment the kept scan does not cover; true when it did.
  rescanForRow(text: string, language: string | null, rowStart: number, rowEnd: number, version?: number): boolean;
}

/// Every part, as the editor wires them.
export interface EditorParts {
  readonly el: EditorElements;
  readonly host: EditorHost;
  /// The editing features built elsewhere (read on every call).
  readonly features: EditorFeatures;
  readonly metrics: Metrics;
  readonly scans: SyntaxScans;
  readonly dispatcher: Dispatch;
  readonly textArea: TextAreaSync;
  readonly layout: Layout;
  readonly painter: RowPainter;
  readonly caretLine: CaretLineEditor;
  readonly viewRestore: ViewRestore;
  readonly edits: EditCommands;
  readonly input: InputState;
  readonly pointer: PointerState;
  readonly minimap: MinimapView;
  readonly views: ViewCache;
}
