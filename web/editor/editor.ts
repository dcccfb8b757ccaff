/// The editor core's entry point: builds the components over the editor
/// elements of the page, wires their events and offers the operations the
/// rest of the page calls.
import "./editor.css";
import { EditorCore } from "./dom/core.ts";
import { findEditorElements, type EditorElements } from "./dom/elements.ts";
import type { EditorHost, EditorTab } from "./environment.ts";
import type { ViewSnapshot } from "./dom/input-line.ts";
import type { RenderReason } from "./dom/render.ts";

export type { EditorHost, EditorTab } from "./environment.ts";
export type { ViewSnapshot } from "./dom/input-line.ts";
export { EDITOR_AREA_TEMPLATE, findEditorElements } from "./dom/elements.ts";

export interface Editor {
  readonly core: EditorCore;
  /// Loads the active tab into the editor (after `leaveTab` of the previous one).
  enterTab(tab: EditorTab): void;
  leaveTab(tab: EditorTab): void;
  /// Switches at once when a kept view is valid, else after the loader is painted.
  requestTabSwitch(tab: EditorTab | null, activate: () => void): void;
  hasValidKeptView(tab: EditorTab): boolean;
  /// Drops what the editor keeps for a closed tab (history, caches).
  forgetTab(tabId: string): void;
  /// Shows the empty editor (no tab).
  showEmpty(): void;
  applyEditorText(text: string, selectionStart: number, selectionEnd: number): void;
  replaceRange(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  replaceRangeDeferred(start: number, end: number, text: string, selectionStart: number, selectionEnd: number): void;
  insertAtCaret(text: string): void;
  recordUndo(beforeText: string, beforeStart: number, beforeEnd: number, afterText: string, afterStart: number, afterEnd: number): void;
  undo(): boolean;
  redo(): boolean;
  moveCaretTo(offset: number): void;
  caretToRowEnd(): void;
  caretToDocumentEnd(): void;
  currentSelection(): { start: number; end: number; direction: string };
  commitInputLineSelection(): { start: number; end: number };
  scheduleRender(delay?: number, rebuildMinimap?: boolean, reason?: RenderReason): void;
  renderDocumentNow(rebuildMinimap?: boolean): void;
  setLineWrap(mode: "scroll" | "wrap"): void;
  captureViewSnapshot(): ViewSnapshot;
  restoreViewSnapshot(tab: EditorTab, snapshot: ViewSnapshot): void;
  /// Window moved or resized: keep the view of the active tab.
  scheduleViewRestore(delay?: number): void;
  resumeViewRestore(): void;
  applyMinimapVisibility(): void;
  /// The theme's colours changed: the minimap contrast follows.
  themeChanged(): void;
}

export function createEditor(host: EditorHost, elements: EditorElements = findEditorElements()): Editor {
  const core = new EditorCore(elements, host);
  core.input.attach();
  core.pointer.attach();
  core.minimap.attach();
  let lastWidth = -1;
  let lastHeight = -1;
  let frame: number | null = null;
  new ResizeObserver(() => {
    if (frame !== null) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      const width = elements.editor.clientWidth;
      const height = elements.editor.clientHeight;
      if (width === lastWidth && height === lastHeight) return;
      const widthChanged = width !== lastWidth;
      lastWidth = width;
      lastHeight = height;
      core.surface.invalidateScrollbar();
      core.metrics.invalidate();
      if (core.surface.wrapMode() && widthChanged && core.surface.applyWrapWidth()) core.renderer.scheduleRender(0, false, "metrics-change");
      core.surface.syncLayers();
      const tab = host.activeTab();
      if (tab && !elements.inputLine.hidden) core.inputLine.show(tab.text);
    });
  }).observe(elements.pane);
  elements.area.dataset.lineWrap = host.behaviorSettings().lineWrap === "wrap" ? "true" : "false";
  core.minimap.applyVisibility(false);
  core.minimap.applyContrast();

  return {
    core,
    enterTab: (tab) => core.views.enterTab(tab),
    leaveTab: (tab) => core.views.leaveTab(tab),
    requestTabSwitch: (tab, activate) => core.views.requestTabSwitch(tab, activate),
    hasValidKeptView: (tab) => core.views.hasValidKeptView(tab),
    forgetTab: (tabId) => {
      core.dispatcher.forgetHistory(tabId);
      core.views.forgetTab(tabId);
    },
    showEmpty: () => {
      core.views.endEntry();
      core.inputLine.hide();
      elements.editor.value = "";
      elements.editor.disabled = true;
      elements.area.dataset.empty = "true";
      core.highlight().replaceChildren();
      core.gutter().replaceChildren();
      core.minimap.clear();
      elements.lineHighlight.replaceChildren();
    },
    applyEditorText: (text, a, b) => core.edits.applyEditorText(text, a, b),
    replaceRange: (start, end, text, a, b) => core.edits.replaceRange(start, end, text, a, b),
    replaceRangeDeferred: (start, end, text, a, b) => core.edits.replaceRangeDeferred(start, end, text, a, b),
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
    currentSelection: () => core.inputLine.currentSelection(),
    commitInputLineSelection: () => core.inputLine.commitSelection(),
    scheduleRender: (delay, rebuild, reason) => core.renderer.scheduleRender(delay, rebuild, reason),
    renderDocumentNow: (rebuild) => core.renderer.renderDocumentNow(rebuild),
    setLineWrap: (mode) => core.surface.setLineWrap(mode),
    captureViewSnapshot: () => core.inputLine.captureViewSnapshot(),
    restoreViewSnapshot: (tab, snapshot) => core.inputLine.restoreViewSnapshot(tab, snapshot),
    scheduleViewRestore: (delay) => core.inputLine.scheduleViewRestore(delay),
    resumeViewRestore: () => core.inputLine.resumeViewRestore(),
    applyMinimapVisibility: () => core.minimap.applyVisibility(),
    themeChanged: () => core.minimap.applyContrast(),
  };
}
