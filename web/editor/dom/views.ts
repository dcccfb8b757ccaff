/// The render side of switching tabs: kept view sets per inactive tab and
/// a small store of detached row fragments, the loader, and entering and
/// leaving a tab.
import type { EditorParts, ViewCache } from "./parts.ts";
import { colouringLanguage } from "../document-language.ts";
import type { EditorTab } from "../environment.ts";
import { rowCount } from "../rows.ts";
import { rowsOf, type DetachedRows } from "./row-list.ts";
import { focusHeldElsewhere } from "./elements.ts";
import { keptFor, versionOf } from "../text-version.ts";

/// The style sheet's counter that numbers the gutter's rows.
const ROW_COUNTER = "row";

export interface ViewSet {
  highlight: HTMLElement;
  gutter: HTMLElement;
  minimap: HTMLElement;
}

interface PersistentView {
  set: ViewSet;
  tabId: string;
  /// The text drawn, at its version.
  text: string;
  version: number;
  settingsSignature: string;
  diagnostics: unknown;
  rows: number;
  renderedSelectedMatchQuery: string;
  hasTransientDecorations: boolean;
  wrappedLineNumberMetricsApplied: boolean;
  lastUsed: number;
}

interface TabRenderSnapshot {
  text: string;
  version: number;
  settingsSignature: string;
  diagnostics: unknown;
  rows: number;
  renderedSelectedMatchQuery: string;
  wrappedLineNumberMetricsApplied: boolean;
  highlightFragment: DetachedRows;
  lineNumberFragment: DetachedRows;
  minimapFragment: DetachedRows;
}

export const KEPT_VIEW_MAX_ENTRIES = 8;
export const KEPT_VIEW_MAX_ROWS = 20_000;
export const SNAPSHOT_MAX_ENTRIES = 2;
export const SNAPSHOT_MAX_ROWS = 9_000;
export const SNAPSHOT_MIN_ROWS = 1_500;

export class ViewCaches implements ViewCache {
  private active: ViewSet;
  private enteringTab = false;
  private shared: ViewSet;
  private kept = new Map<string, PersistentView>();
  private snapshots = new Map<string, TabRenderSnapshot>();
  private sequence = 0;
  private evictions = 0;
  private loaderToken = 0;
  private entryGeneration = 0;

  /// True while a tab is being entered: scroll events only move the layers.
  get entering(): boolean {
    return this.enteringTab;
  }

  /// The scroll position of the tab being entered. The text area keeps the
  /// replaced tab's until the view is put in place two frames on; the rows
  /// drawn meanwhile are picked by this one, so they are not drawn at the old
  /// position first and again at the tab's own.
  private enteredScrollTop: number | null = null;

  get entryScrollTop(): number | null {
    return this.enteringTab ? this.enteredScrollTop : null;
  }

  highlight(): HTMLElement {
    return this.active.highlight;
  }

  gutter(): HTMLElement {
    return this.active.gutter;
  }

  minimapContent(): HTMLElement {
    return this.active.minimap;
  }

  /// The settings signature of a tab, which its kept view and snapshot are
  /// checked against (the colouring language is the tab's own, so a tab can be
  /// checked before it is entered).
  private settingsSignature(tab: EditorTab | null): string {
    const view = this.parts.host.viewSettings();
    const wrap = this.parts.layout.wrapMode();
    return JSON.stringify([
      wrap,
      this.parts.minimap.shownFor(tab),
      view.fontScale,
      view.lineHeight,
      view.fontFamily,
      view.fontWeight,
      view.letterSpacing,
      colouringLanguage(tab),
      wrap ? this.parts.el.editor.clientWidth : 0,
    ]);
  }

  /// Ends any entry in progress (the editor shows no tab).
  endEntry(): void {
    this.entryGeneration++;
    this.enteringTab = false;
  }

  constructor(private parts: Pick<EditorParts, "caretLine" | "dispatcher" | "edits" | "el" | "features" | "host" | "input" | "layout" | "metrics" | "minimap" | "painter" | "textArea">) {
    const el = parts.el;
    const highlight = el.pane.querySelector<HTMLElement>("#highlight-layer")!;
    const gutter = el.gutterStack.querySelector<HTMLElement>("#line-numbers")!;
    const minimap = el.minimapScrollContent.querySelector<HTMLElement>("#minimap-content")!;
    highlight.classList.add("highlight-layer-view");
    gutter.classList.add("line-numbers-view");
    gutter.dataset.rowCounter = ROW_COUNTER;
    minimap.classList.add("minimap-content-view");
    for (const element of [highlight, gutter, minimap]) element.dataset.active = "true";
    this.active = this.shared = { highlight, gutter, minimap };
    this.writeCounters();
  }

  private createSet(): ViewSet {
    const el = this.parts.el;
    const make = (className: string) => {
      const pre = document.createElement("pre");
      pre.className = className;
      pre.dataset.active = "false";
      pre.setAttribute("aria-hidden", "true");
      return pre;
    };
    const set = { highlight: make("highlight-layer-view"), gutter: make("line-numbers-view"), minimap: make("minimap-content-view") };
    set.gutter.dataset.rowCounter = ROW_COUNTER;
    el.gutterStack.append(set.gutter);
    el.pane.insertBefore(set.highlight, el.editingLine);
    const minimapParent = this.shared.minimap.parentElement ?? el.minimapScrollContent;
    minimapParent.insertBefore(set.minimap, el.minimapViewport.parentElement === minimapParent ? el.minimapViewport : null);
    return set;
  }

  private activate(set: ViewSet): void {
    if (set === this.active) return;
    const previous = this.active;
    for (const element of [previous.highlight, previous.gutter, previous.minimap]) {
      element.removeAttribute("id");
      element.dataset.active = "false";
      element.setAttribute("aria-hidden", "true");
    }
    set.highlight.id = "highlight-layer";
    set.gutter.id = "line-numbers";
    set.minimap.id = "minimap-content";
    for (const element of [set.highlight, set.gutter, set.minimap]) {
      element.dataset.active = "true";
      element.removeAttribute("aria-hidden");
    }
    set.highlight.style.transform = previous.highlight.style.transform;
    set.minimap.style.transform = previous.minimap.style.transform;
    this.active = set;
    // A set that no entry keeps any more is removed with its rows. The shared
    // set is never kept: emptied, so a light-mode tab's whole text does not
    // stay laid out under the next tab's view.
    if (previous === this.shared) this.emptySet(previous);
    else if (![...this.kept.values()].some((v) => v.set === previous)) this.removeSet(previous);
  }

  private removeSet(set: ViewSet): void {
    set.highlight.remove();
    set.gutter.remove();
    set.minimap.remove();
  }

  private emptySet(set: ViewSet): void {
    rowsOf(set.highlight).clear();
    rowsOf(set.gutter).clear();
    rowsOf(set.minimap).clear();
  }

  private writeCounters(): void {
    const area = this.parts.el.area.dataset;
    let rows = 0;
    for (const view of this.kept.values()) rows += view.rows;
    area.persistentViewMinimumRows = "1";
    area.persistentViewMaximumEntries = String(KEPT_VIEW_MAX_ENTRIES);
    area.persistentViewMaximumRows = String(KEPT_VIEW_MAX_ROWS);
    area.persistentViewEntries = String(this.kept.size);
    area.persistentViewRows = String(rows);
    area.persistentViewSequence = String(this.sequence);
    area.persistentViewEvictions = String(this.evictions);
    this.parts.el.gutterStack.dataset.persistentViews = String(this.kept.size);
  }

  private hasTransient(): boolean {
    return this.parts.painter.transientRows.size > 0;
  }

  private extraState(): { carets: boolean; search: boolean; query: string } {
    const parts = this.parts;
    const tab = parts.host.activeTab();
    const transient = tab ? parts.features.transientDecorations(tab.text, "kind") : null;
    return { carets: transient?.kind === "carets", search: transient?.kind === "search", query: transient?.query ?? "" };
  }

  /// The first reason a kept view (or snapshot) no longer fits its tab, or null.
  private staleReason(entry: { text: string; version: number; settingsSignature: string; diagnostics: unknown; rows: number }, tab: EditorTab, snapshot: boolean): string | null {
    const parts = this.parts;
    if (!keptFor(entry, tab.text, versionOf(tab))) return "text";
    if (entry.settingsSignature !== this.settingsSignature(tab)) return "settings";
    if (entry.diagnostics !== parts.features.diagnostics(tab)) return "diagnostics";
    if (entry.rows !== rowCount(tab.text)) return "rows";
    if (tab.lightweightMode) return "lightweight";
    if (parts.host.comparisonOpen()) return "diff";
    if (tab.selectionStart !== tab.selectionEnd) return "selection";
    const extra = this.extraState();
    if (extra.carets) return "multi-selection";
    if (extra.search) return "search";
    if (!snapshot && this.hasTransient()) return "transient-decorations";
    if (extra.query) return "selected-match";
    return null;
  }

  /// Whether entering this tab can reuse its kept view at once.
  hasValidKeptView(tab: EditorTab): boolean {
    const view = this.kept.get(tab.id);
    return view !== undefined && this.staleReason(view, tab, false) === null;
  }

  private evictKept(keep: string): void {
    const total = () => [...this.kept.values()].reduce((sum, v) => sum + v.rows, 0);
    while (this.kept.size > KEPT_VIEW_MAX_ENTRIES || total() > KEPT_VIEW_MAX_ROWS) {
      let oldest: PersistentView | null = null;
      for (const view of this.kept.values()) if (view.tabId !== keep && (!oldest || view.lastUsed < oldest.lastUsed)) oldest = view;
      if (!oldest) break;
      this.dropKept(oldest.tabId);
      this.evictions++;
    }
  }

  private dropKept(tabId: string): void {
    const view = this.kept.get(tabId);
    if (!view) return;
    this.kept.delete(tabId);
    if (view.set === this.active) {
      // The active set stays on screen until another set replaces it.
      return;
    }
    this.removeSet(view.set);
  }

  /// Keeps the tab's selection and scroll position in its record; a tab left
  /// before its entry finished keeps the view stored in its record.
  captureView(tab: EditorTab): void {
    const parts = this.parts;
    if (tab.markdownGuide || this.enteringTab) return;
    const selection = parts.caretLine.currentSelection();
    parts.dispatcher.select(tab, selection.start, selection.end);
    tab.scrollTop = parts.el.editor.scrollTop;
    tab.scrollLeft = parts.layout.horizontalScrollLeft();
  }

  /// Records the tab's view and offers its rendering to the caches.
  leaveTab(tab: EditorTab): void {
    const parts = this.parts;
    this.captureView(tab);
    parts.minimap.finishLaterRender(tab.text);
    // The text area takes the next tab's text (or none) on entry: catching it
    // up with this one's first would cost a layout of text about to go.
    parts.textArea.dropPendingTextArea();
    if (parts.painter.pasteRenderPending(tab.id)) {
      parts.painter.cancelPasteRender();
      this.dropKept(tab.id);
      this.snapshots.delete(tab.id);
      this.writeCounters();
      return;
    }
    const extra = this.extraState();
    const keepAllowed =
      !tab.lightweightMode && !parts.host.comparisonOpen() && tab.selectionStart === tab.selectionEnd && !extra.carets && !extra.search && !this.hasTransient() && !extra.query;
    if (keepAllowed && this.active !== this.shared) {
      const existing = this.kept.get(tab.id);
      this.kept.set(tab.id, {
        set: this.active,
        tabId: tab.id,
        text: tab.text,
        version: versionOf(tab),
        settingsSignature: this.settingsSignature(tab),
        diagnostics: parts.features.diagnostics(tab),
        rows: rowCount(tab.text),
        renderedSelectedMatchQuery: parts.painter.renderedSelectedMatchQuery,
        hasTransientDecorations: this.hasTransient(),
        wrappedLineNumberMetricsApplied: parts.layout.wrappedMetricsApplied,
        lastUsed: ++this.sequence,
      });
      if (existing && existing.set !== this.active) this.removeSet(existing.set);
      this.evictKept(tab.id);
      this.snapshots.delete(tab.id);
    } else {
      this.dropKept(tab.id);
      const rows = rowCount(tab.text);
      const snapshotAllowed =
        !tab.lightweightMode && !parts.host.comparisonOpen() && rows >= SNAPSHOT_MIN_ROWS && tab.selectionStart === tab.selectionEnd &&
        !extra.carets && !extra.search && !extra.query &&
        rowsOf(this.active.highlight).length === rows && rowsOf(this.active.gutter).length === rows &&
        (!parts.minimap.shown() || rowsOf(this.active.minimap).length === rows);
      if (snapshotAllowed) {
        this.snapshots.delete(tab.id);
        this.snapshots.set(tab.id, {
          text: tab.text,
          version: versionOf(tab),
          settingsSignature: this.settingsSignature(tab),
          diagnostics: parts.features.diagnostics(tab),
          rows,
          renderedSelectedMatchQuery: parts.painter.renderedSelectedMatchQuery,
          wrappedLineNumberMetricsApplied: parts.layout.wrappedMetricsApplied,
          highlightFragment: rowsOf(this.active.highlight).detach(),
          lineNumberFragment: rowsOf(this.active.gutter).detach(),
          minimapFragment: rowsOf(this.active.minimap).detach(),
        });
        const total = () => [...this.snapshots.values()].reduce((sum, s) => sum + s.rows, 0);
        while (this.snapshots.size > SNAPSHOT_MAX_ENTRIES || total() > SNAPSHOT_MAX_ROWS) {
          const oldest = this.snapshots.keys().next().value as string;
          this.snapshots.delete(oldest);
        }
      }
    }
    this.writeCounters();
  }

  /// Loads the tab into the editor, from its kept view, its snapshot or a full render.
  enterTab(tab: EditorTab): void {
    const parts = this.parts;
    const el = parts.el;
    const area = el.area.dataset;
    parts.painter.cancelPasteRender();
    parts.features.clearExtraCarets();
    parts.painter.cancelScheduledRender();
    parts.painter.cancelCaretRowRender();
    parts.edits.dropSelectionSync();
    parts.input.reset();
    this.enteringTab = true;
    this.enteredScrollTop = tab.lightweightMode ? null : tab.scrollTop;
    parts.caretLine.hide();
    let outcome: "shared" | "hit" | "miss";
    if (tab.lightweightMode || parts.host.comparisonOpen()) {
      this.activate(this.shared);
      outcome = "shared";
    } else {
      const view = this.kept.get(tab.id);
      const reason = view ? this.staleReason(view, tab, false) : "missing";
      if (view && reason === null) {
        this.activate(view.set);
        // Its strips are painted in the frame after the rows' first one, as on a full entry.
        parts.minimap.holdPaint(2);
        parts.painter.adoptRendered(view.rows, view.renderedSelectedMatchQuery);
        parts.layout.adoptWrappedMetrics(view.wrappedLineNumberMetricsApplied);
        parts.painter.forgetTransientRows();
        view.lastUsed = ++this.sequence;
        outcome = "hit";
      } else {
        if (view) {
          area.persistentViewReason = reason!;
          this.dropKept(tab.id);
        }
        this.activate(this.createSet());
        outcome = "miss";
      }
    }
    area.persistentView = outcome;
    el.editor.disabled = false;
    area.lightweightMode = tab.lightweightMode ? "true" : "false";
    area.empty = "false";
    // The view's measures are read before the text and the layers are
    // written, so the engine lays them out once, together, not each on its own.
    parts.layout.measureRowPitch();
    parts.layout.holdViewHeight();
    // Held around the tab's own caret, which it takes two frames on: else the rows
    // would be held again then, a second layout of the whole text area.
    parts.textArea.load(tab.text, tab.lightweightMode, tab.selectionEnd);
    let loader = 0;
    if (outcome !== "hit") loader = this.showLoader();
    else this.dropLoader();
    // The minimap's view is placed once its rows are in (a full render places it itself).
    parts.minimap.applyVisibility(false);
    parts.metrics.invalidate();
    let cache: "persistent-hit" | "hit" | "miss" = outcome === "hit" ? "persistent-hit" : "miss";
    if (outcome !== "hit") {
      const snapshot = this.snapshots.get(tab.id);
      this.snapshots.delete(tab.id);
      const reason = snapshot ? this.staleReason(snapshot, tab, true) : "missing";
      area.tabRenderCacheReason = reason ?? "";
      if (snapshot && reason === null) {
        el.editingLine.hidden = true;
        rowsOf(this.active.highlight).attach(snapshot.highlightFragment);
        rowsOf(this.active.gutter).attach(snapshot.lineNumberFragment);
        rowsOf(this.active.minimap).attach(snapshot.minimapFragment);
        parts.painter.adoptRendered(snapshot.rows, snapshot.renderedSelectedMatchQuery);
        parts.layout.adoptWrappedMetrics(snapshot.wrappedLineNumberMetricsApplied);
        parts.layout.applyWrapWidth();
        parts.layout.refreshActiveRowMarks(tab.text);
        parts.minimap.markSearchResults(tab.text);
        cache = "hit";
      }
    }
    area.tabRenderCache = cache;
    if (cache === "miss") {
      parts.layout.renderLineNumbers(tab.text);
      // The first frame shows the text; the minimap's strips are made and painted after it.
      parts.minimap.renderPaintedLater();
      parts.painter.renderDocument(tab.text, false);
    } else if (outcome !== "hit") parts.minimap.updateViewport();
    if (outcome !== "shared") {
      const view = this.kept.get(tab.id);
      if (view) {
        view.text = tab.text;
        view.version = versionOf(tab);
      }
    }
    parts.layout.releaseViewHeight();
    this.writeCounters();
    const preview = parts.host.previewShown();
    const entry = ++this.entryGeneration;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (entry !== this.entryGeneration) return;
        if (parts.host.activeTab() !== tab) {
          this.enteringTab = false;
          return;
        }
        if ((parts.host.previewShown()) === preview) {
          // A dialog or field the user opened meanwhile keeps the focus.
          if (!focusHeldElsewhere(el)) el.editor.focus({ preventScroll: true });
          el.editor.setSelectionRange(tab.selectionStart, tab.selectionEnd);
          el.editor.scrollTop = tab.scrollTop;
          parts.layout.setHorizontalScroll(tab.scrollLeft);
          parts.layout.syncLayers();
        }
        this.enteringTab = false;
        parts.edits.syncSelection();
        // A tab entered from its kept view draws nothing, so the symbol list is told here.
        parts.features.refreshSymbols();
        this.hideLoader(loader);
      }),
    );
  }

  /// Drops a closed tab's kept view and snapshot.
  forgetTab(tabId: string): void {
    this.dropKept(tabId);
    this.snapshots.delete(tabId);
    this.writeCounters();
  }

  showLoader(): number {
    const el = this.parts.el;
    el.loader.dataset.visible = "true";
    el.loader.setAttribute("aria-hidden", "false");
    el.area.dataset.renderLoading = "true";
    const text = this.parts.host.loadingText();
    if (text && el.loaderText) el.loaderText.textContent = text;
    return ++this.loaderToken;
  }

  hideLoader(token: number): void {
    if (token !== this.loaderToken) return;
    const el = this.parts.el;
    el.loader.dataset.visible = "false";
    el.loader.setAttribute("aria-hidden", "true");
    el.area.dataset.renderLoading = "false";
  }

  dropLoader(): void {
    this.loaderToken++;
    this.hideLoader(this.loaderToken);
  }
}
