/// The editor core's entry point: builds the components over the editor
/// elements of the page, wires their events and offers the operations the
/// rest of the page calls.
import "./editor.css";
import { findEditorElements, type EditorElements } from "./dom/elements.ts";
import type { EditorHost, EditorTab } from "./environment.ts";
import type { EditorParts, RenderReason, UndoFrom, ViewSnapshot } from "./dom/parts.ts";
import { MetricsCache } from "./dom/metrics.ts";
import { EditDispatch } from "./dom/dispatch.ts";
import { TextAreaSync } from "./dom/text-area.ts";
import { TextWindow } from "./dom/text-window.ts";
import { WindowScroll } from "./dom/window-scroll.ts";
import { TextCuts } from "./dom/text-cuts.ts";
import { TextSurface } from "./dom/surface.ts";
import { Renderer } from "./dom/render.ts";
import { CaretLineEditor } from "./dom/caret-line-editor.ts";
import { ViewRestorer } from "./dom/view-restore.ts";
import { Edits } from "./dom/edits.ts";
import { InputHandlers } from "./dom/input.ts";
import { ScrollHandlers } from "./dom/scrolling.ts";
import { PointerSelection } from "./dom/pointer.ts";
import { Minimap } from "./dom/minimap.ts";
import { ViewCaches } from "./dom/views.ts";
import { defaultEditorFeatures, type EditorFeatures } from "./features.ts";
import { transactionBetween, type Transaction } from "./transaction.ts";
import { SyntaxScanCache } from "./syntax-scan.ts";

export type { EditorHost, EditorTab } from "./environment.ts";
export type { ViewSnapshot } from "./dom/parts.ts";
export type { EditorFeatures } from "./features.ts";
export { EDITOR_AREA_TEMPLATE, findEditorElements } from "./dom/elements.ts";

export interface Editor {
  /// The editor's parts, for the page's own wiring and its tests.
  readonly parts: EditorParts;
  /// Loads the active tab into the editor (after `leaveTab` of the previous one).
  enterTab(tab: EditorTab): void;
  leaveTab(tab: EditorTab): void;
  hasValidKeptView(tab: EditorTab): boolean;
  /// Drops what the editor keeps for a closed tab (history, caches).
  forgetTab(tabId: string): void;
  /// Shows the empty editor (no tab).
  showEmpty(): void;
  replaceRange(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  replaceRangeDeferred(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  /// A feature's edit of the active tab (made on its current text) as one undo step.
  applyEdit(transaction: Transaction, undoFrom: UndoFrom, keepCarets?: boolean): void;
  insertAtCaret(text: string): void;
  recordUndo(beforeText: string, beforeStart: number, beforeEnd: number, afterText: string, afterStart: number, afterEnd: number): void;
  undo(): boolean;
  redo(): boolean;
  moveCaretTo(offset: number): void;
  caretToRowEnd(): void;
  caretToDocumentEnd(): void;
  currentSelection(): { start: number; end: number; direction: string };
  commitCaretLineSelection(): { start: number; end: number };
  scheduleRender(delay?: number, rebuildMinimap?: boolean, reason?: RenderReason): void;
  renderDocumentNow(rebuildMinimap?: boolean): void;
  setLineWrap(mode: "scroll" | "wrap"): void;
  captureViewSnapshot(): ViewSnapshot;
  restoreViewSnapshot(tab: EditorTab, snapshot: ViewSnapshot): void;
  /// Window moved or resized: keep the view of the active tab.
  scheduleViewRestore(delay?: number): void;
  resumeViewRestore(): void;
  applyMinimapVisibility(): void;
  /// The compare view opened or closed (the host's `comparisonOpen` says which):
  /// the minimap follows, and on closing the layers are aligned to the text area.
  comparisonChanged(): void;
  /// The theme's colours changed: the minimap contrast follows.
  themeChanged(): void;
  /// Selects the whole document in the text area (the caret-line editor is left).
  selectAll(): void;
  /// Keeps the active tab's selection and scroll position in its record (not while it is being entered).
  captureView(tab: EditorTab): void;
  /// A tab that is not active takes a new text, with the caret at its start (its view is built when it is entered).
  replaceInactiveText(tab: EditorTab, text: string): void;
  /// Brings the tab record up to the text area's text and selection.
  syncTabFromEditor(tab: EditorTab): void;
  /// Whether a tab is being entered (its view is not in place yet).
  entering(): boolean;
  focus(): void;
  showLoader(): number;
  hideLoader(token: number): void;
  /// Drops what input keeps for the document (the active tab was closed).
  resetInput(): void;
  viewRestorePending(): boolean;
  /// The page's size changed.
  pageResized(): void;
  /// The view settings changed: the text is measured again.
  metricsChanged(): void;
}

/// Builds every part over the elements. A part reaches the others only when it
/// is called, so each is handed the one record they are all put in.
function buildParts(elements: EditorElements, host: EditorHost, features: EditorFeatures) {
  const parts = { el: elements, host, features, metrics: new MetricsCache(elements.editor), scans: new SyntaxScanCache() } as unknown as { -readonly [K in keyof EditorParts]: EditorParts[K] };
  // Made first, so its listeners on the text area run before the input handlers'.
  const replace = (start: number, end: number, text: string) => parts.edits.replaceRange(start, end, text, start + text.length, start + text.length);
  const scroll = new WindowScroll(elements.editor, () => parts.metrics.get().lineHeight);
  const cuts = new TextCuts(elements.editor, {
    busy: () => parts.input.composing,
    severalCarets: () => features.caretCount() >= 2,
    cutting: () => !parts.layout.wrapMode(),
    metrics: () => parts.metrics.get(),
    view: () => ({ left: parts.layout.horizontalScrollLeft(), width: elements.editor.clientWidth }),
    replace,
  }, scroll);
  const textWindow = new TextWindow(elements.editor, {
    // Pointer selection is made by the page in document offsets, so only a composition holds the window.
    busy: () => parts.input.composing,
    metrics: () => parts.metrics.get(),
    replace,
  }, cuts, scroll);
  const textArea = new TextAreaSync(parts, textWindow);
  const caretLine = new CaretLineEditor(parts);
  const input = new InputHandlers(parts);
  const pointer = new PointerSelection(parts);
  const minimap = new Minimap(parts);
  parts.textArea = textArea;
  parts.dispatcher = new EditDispatch(host, textArea);
  parts.layout = new TextSurface(parts);
  parts.painter = new Renderer(parts);
  parts.caretLine = caretLine;
  parts.viewRestore = new ViewRestorer(parts);
  parts.edits = new Edits(parts);
  parts.input = input;
  parts.pointer = pointer;
  parts.minimap = minimap;
  parts.views = new ViewCaches(parts);
  input.attach();
  new ScrollHandlers(parts).attach();
  pointer.attach();
  minimap.attach();
  return parts as EditorParts;
}

/// Builds the editor; the features object is its one extension point (see `EditorFeatures`).
export function createEditor(host: EditorHost, features: EditorFeatures = defaultEditorFeatures(), elements: EditorElements = findEditorElements()): Editor {
  const core = buildParts(elements, host, features);
  let lastWidth = -1;
  let lastHeight = -1;
  let frame: number | null = null;
  // In wrap mode a new width re-measures the rows.
  const rewrap = () => {
    if (core.layout.wrapMode() && core.layout.applyWrapWidth()) core.painter.scheduleRender(0, false, "metrics-change");
  };
  new ResizeObserver(() => {
    // A tab being entered lays the layers out and shows the caret-line editor
    // at the size the pane has when its entry ends, two frames on: the pane
    // shown for it (hidden while the editor was empty) needs no second pass.
    // The observer runs right after a layout, so the size is read at no cost.
    if (core.views.entering && frame === null) {
      lastWidth = elements.editor.clientWidth;
      lastHeight = elements.editor.clientHeight;
      rewrap();
      return;
    }
    if (frame !== null) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      const width = elements.editor.clientWidth;
      const height = elements.editor.clientHeight;
      if (width === lastWidth && height === lastHeight) return;
      const widthChanged = width !== lastWidth;
      lastWidth = width;
      lastHeight = height;
      core.layout.invalidateScrollbar();
      core.metrics.invalidate();
      if (widthChanged) rewrap();
      core.layout.syncLayers();
      const tab = host.activeTab();
      if (tab && !elements.caretLineInput.hidden) core.caretLine.show(tab.text);
    });
  }).observe(elements.pane);
  elements.area.dataset.lineWrap = host.behaviorSettings().lineWrap === "wrap" ? "true" : "false";
  core.minimap.applyVisibility(false);
  core.minimap.applyContrast();

  return {
    parts: core,
    enterTab: (tab) => core.views.enterTab(tab),
    leaveTab: (tab) => core.views.leaveTab(tab),
    hasValidKeptView: (tab) => core.views.hasValidKeptView(tab),
    forgetTab: (tabId) => {
      core.dispatcher.forgetHistory(tabId);
      core.views.forgetTab(tabId);
    },
    showEmpty: () => {
      core.views.endEntry();
      core.caretLine.hide();
      core.textArea.load("", false);
      elements.editor.disabled = true;
      elements.area.dataset.empty = "true";
      core.views.highlight().replaceChildren();
      core.views.gutter().replaceChildren();
      core.minimap.clear();
      elements.lineHighlight.replaceChildren();
      features.refreshSymbols();
    },
    replaceRange: (start, end, text, a, b) => core.edits.replaceRange(start, end, text, a, b),
    replaceRangeDeferred: (start, end, text, a, b) => core.edits.replaceRangeDeferred(start, end, text, a, b),
    applyEdit: (transaction, undoFrom, keepCarets = false) => core.edits.applyEdit(transaction, undoFrom, keepCarets),
    insertAtCaret: (text) => core.edits.insertAtCaret(text),
    recordUndo: (beforeText, beforeStart, beforeEnd, afterText, afterStart, afterEnd) => {
      const tab = host.activeTab();
      if (tab) core.dispatcher.recordUndo(tab, beforeText, beforeStart, beforeEnd, afterText, afterStart, afterEnd);
    },
    undo: () => core.edits.undo(),
    redo: () => core.edits.redo(),
    moveCaretTo: (offset) => core.edits.moveCaretTo(offset),
    caretToRowEnd: () => core.edits.caretToRowEnd(),
    caretToDocumentEnd: () => core.edits.caretToDocumentEnd(),
    currentSelection: () => core.caretLine.currentSelection(),
    commitCaretLineSelection: () => core.caretLine.commitSelection(),
    scheduleRender: (delay, rebuild, reason) => core.painter.scheduleRender(delay, rebuild, reason),
    renderDocumentNow: (rebuild) => core.painter.renderDocumentNow(rebuild),
    setLineWrap: (mode) => core.layout.setLineWrap(mode),
    captureViewSnapshot: () => core.viewRestore.captureViewSnapshot(),
    restoreViewSnapshot: (tab, snapshot) => core.viewRestore.restoreViewSnapshot(tab, snapshot),
    scheduleViewRestore: (delay) => core.viewRestore.scheduleViewRestore(delay),
    resumeViewRestore: () => core.viewRestore.resumeViewRestore(),
    applyMinimapVisibility: () => core.minimap.applyVisibility(),
    comparisonChanged: () => {
      core.minimap.applyVisibility();
      if (host.comparisonOpen()) return;
      if (core.minimap.shown()) core.minimap.render(host.activeTab()?.text ?? "");
      core.layout.syncLayers();
    },
    themeChanged: () => core.minimap.applyContrast(),
    selectAll: () => core.edits.selectAll(),
    captureView: (tab) => core.views.captureView(tab),
    syncTabFromEditor(tab) {
      if (!core.views.entering) {
        core.edits.syncTabFromEditor();
        return;
      }
      core.textArea.flushTextArea();
      const selection = { start: tab.selectionStart, end: tab.selectionEnd };
      core.dispatcher.dispatch(tab, transactionBetween(tab.text, elements.editor.value, selection, null), { textArea: "none", announce: false });
    },
    replaceInactiveText: (tab, text) =>
      core.dispatcher.dispatch(tab, transactionBetween(tab.text, text, { start: 0, end: 0 }, null), { textArea: "none", announce: false }),
    entering: () => core.views.entering,
    focus: () => elements.editor.focus({ preventScroll: true }),
    showLoader: () => core.views.showLoader(),
    hideLoader: (token) => core.views.hideLoader(token),
    resetInput: () => core.input.reset(),
    viewRestorePending: () => core.viewRestore.viewRestorePending(),
    pageResized: () => {
      core.layout.invalidateScrollbar();
      core.minimap.updateViewport();
      if (core.layout.wrapMode()) core.painter.scheduleRender(80, false, "metrics-change");
    },
    metricsChanged: () => core.metrics.invalidate(),
  };
}
