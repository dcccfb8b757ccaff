/// The find and replace panel: its two modes, the search from the caret, the
/// replace of the current match and of every match, and the marks of the
/// matches in the text and the minimap.
import { editor } from "../index.ts";
import { addTakingHandler } from "../hooks.ts";
import { lightMode } from "../document-language.ts";
import type { EditorFeatures, TransientDecorations, TransientWanted } from "../features.ts";
import type { EditorTab } from "../environment.ts";
import type { MatchRange } from "./find-matches.ts";
import { replaceAllText } from "./find-matches.ts";
import { versionOf } from "../text-version.ts";
import { currentMatch, foundIn, matchDecorations, replaceStep, searchFrom, stepLabelKey, type FindMode, type SearchState } from "./find-state.ts";
import { pageHooks, shortcutActions } from "../../shell/hooks.ts";
import { addTextApplier } from "../../shell/apply-texts.ts";
import { fullViewClosers } from "../../shell/full-view.ts";
import { t } from "../../shell/texts.ts";

/// Rows beyond the view whose matches are drawn too, as many as a full render
/// draws in full around the view: rows beyond it are drawn as they come near.
const MARK_OVERSCAN = 80;
const NAVIGATION_KEYS = new Set(["ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Home", "End", "PageUp", "PageDown"]);

let state: SearchState | null = null;

interface PanelElements {
  panel: HTMLElement;
  title: HTMLElement;
  close: HTMLButtonElement;
  find: HTMLInputElement;
  replace: HTMLInputElement;
  step: HTMLButtonElement;
  all: HTMLButtonElement;
}

function panelElements(): PanelElements | null {
  const byId = (id: string) => document.getElementById(id);
  const panel = byId("replace-panel");
  if (!panel) return null;
  return {
    panel,
    title: byId("replace-title")!,
    close: byId("replace-close") as HTMLButtonElement,
    find: byId("replace-find") as HTMLInputElement,
    replace: byId("replace-with") as HTMLInputElement,
    step: byId("replace-next") as HTMLButtonElement,
    all: byId("replace-all") as HTMLButtonElement,
  };
}

function activeTab(): EditorTab | null {
  return editor.parts.host.activeTab();
}

function textArea(): HTMLTextAreaElement {
  return editor.parts.el.editor;
}

/// The active tab when its search has matches in this text of it.
function searchedTab(text: string): EditorTab | null {
  const tab = activeTab();
  return tab && foundIn(state, text, tab.id, versionOf(tab)) && state.matches.length > 0 ? tab : null;
}

/// The match marks and the query of the active tab's search, or null when
/// there is none on this text; only the matches near the view, so a query
/// found on every row costs the rows drawn, not the document.
export function searchDecorations(text: string, wanted: TransientWanted = "marks"): TransientDecorations | null {
  const tab = searchedTab(text);
  if (!tab || !state) return null;
  if (wanted === "kind") return { decorations: [], query: state.query, kind: "search" };
  const span = spanNearView(text);
  return { decorations: matchDecorations(state, text, tab.id, span.start, span.end, versionOf(tab)), query: state.query, kind: "search" };
}

/// The rows on screen and around them, by the row pitch and, in wrap mode,
/// by the rows laid out as well (wrapped rows put the pitch's guess too low).
function spanNearView(text: string): { start: number; end: number } {
  const layout = editor.parts.layout;
  const byPitch = layout.visibleRowRange(text, MARK_OVERSCAN, true);
  if (!layout.wrapMode()) return byPitch;
  const laidOut = layout.visibleRowRange(text, MARK_OVERSCAN);
  return { start: Math.min(byPitch.start, laidOut.start), end: Math.max(byPitch.end, laidOut.end) };
}

/// Redraws the rows whose marks change, and the minimap's marks.
function redrawMarks(): void {
  const tab = activeTab();
  if (tab) editor.parts.painter.refreshTransientDecorations(tab.text);
}

export function bindFind(features: EditorFeatures): void {
  const el = panelElements();
  if (!el) return;
  const mode = (): FindMode => (el.panel.dataset.mode === "find" ? "find" : "replace");

  const relabel = () => {
    el.title.textContent = t(mode() === "find" ? "findTitle" : "replaceTitle");
    el.step.textContent = t(stepLabelKey(mode(), state, el.find.value));
  };

  // Called on every edit of the text: nothing to do without a search.
  const clearSearch = (redraw: boolean) => {
    if (state === null) return;
    state = null;
    delete textArea().dataset.searchHighlightActive;
    relabel();
    if (redraw) redrawMarks();
  };

  const alertEmpty = () => {
    window.alert(t("noFindText"));
    el.find.focus();
  };

  /// Shows the current match: selected in the text area with the focus there,
  /// or the caret at its end with the focus back in the find field. In light
  /// mode no layer draws marks, so the match is selected either way and the
  /// native selection shows it.
  const showMatch = (tab: EditorTab, match: MatchRange, focusText: boolean) => {
    const parts = editor.parts;
    const light = lightMode(tab);
    if (light) delete textArea().dataset.searchHighlightActive;
    else textArea().dataset.searchHighlightActive = "true";
    pageHooks.closeSuggestions();
    const start = focusText || light ? match.start : match.end;
    parts.textArea.flushTextArea();
    // The caret-line editor stays hidden while the match is shown.
    parts.caretLine.show(tab.text, start, match.end);
    // Scrolled to before it is selected: in light mode the selection then
    // falls inside the rows the text area holds for the view, and moves none.
    parts.layout.revealRange(tab.text, match.start);
    if (focusText) textArea().focus({ preventScroll: true });
    textArea().setSelectionRange(start, match.end);
    parts.dispatcher.select(tab, start, match.end);
    parts.layout.revealRange(tab.text, match.start);
    parts.layout.revealCaret(tab.text, match.end);
    parts.layout.refreshActiveRowMarks(tab.text);
    if (!focusText) el.find.focus({ preventScroll: true });
  };

  /// Finds every match in the tab's text, makes the first from `from` current and shows it.
  const searchAndShow = (tab: EditorTab, query: string, from: number, focusText: boolean) => {
    state = searchFrom(tab.text, tab.id, query, from, versionOf(tab));
    const match = currentMatch(state);
    if (match) showMatch(tab, match, focusText);
    else delete textArea().dataset.searchHighlightActive;
    relabel();
    redrawMarks();
  };

  const search = (focusText: boolean) => {
    const tab = activeTab();
    if (!tab) return;
    const query = el.find.value;
    if (query.length === 0) {
      alertEmpty();
      return;
    }
    const selection = editor.currentSelection();
    searchAndShow(tab, query, Math.max(selection.start, selection.end), focusText);
  };

  const replaceCurrent = () => {
    const tab = activeTab();
    if (!tab) return;
    const step = replaceStep(state, el.find.value, tab.text, tab.id, versionOf(tab));
    if (step.kind === "alert") return alertEmpty();
    if (step.kind === "search") return search(true);
    const query = state!.query;
    const replacement = el.replace.value;
    const caret = step.match.start + replacement.length;
    editor.replaceRange(step.match.start, step.match.end, replacement, caret, caret);
    const now = activeTab();
    if (now) searchAndShow(now, query, caret, true);
  };

  const replaceAll = () => {
    const tab = activeTab();
    if (!tab) return;
    const query = el.find.value;
    if (query.length === 0) return alertEmpty();
    const next = replaceAllText(tab.text, query, el.replace.value);
    clearSearch(false);
    // One undo step over the whole text, redrawn by a full render: drawing
    // every changed row at once costs seconds on a large file.
    if (next !== tab.text) editor.replaceRangeDeferred(0, tab.text.length, next, 0, 0);
  };

  const open = (next: FindMode) => {
    const tab = activeTab();
    if (!tab) return;
    if (mode() !== next) {
      el.panel.dataset.mode = next;
      if (next === "find") el.replace.value = "";
      clearSearch(true);
    }
    const selection = editor.currentSelection();
    const selected = tab.text.slice(Math.min(selection.start, selection.end), Math.max(selection.start, selection.end));
    if (selected.length > 0 && !selected.includes("\n")) el.find.value = selected;
    relabel();
    el.panel.hidden = false;
    el.find.focus();
    el.find.select();
  };

  const hide = () => {
    clearSearch(true);
    el.panel.hidden = true;
  };

  el.find.addEventListener("input", () => clearSearch(true));
  el.find.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    el.step.click();
  });
  el.replace.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || event.isComposing) return;
    event.preventDefault();
    replaceCurrent();
  });
  el.step.addEventListener("click", () => (mode() === "find" ? search(false) : replaceCurrent()));
  el.all.addEventListener("click", replaceAll);
  el.close.addEventListener("click", () => {
    hide();
    editor.focus();
  });

  // A navigation key or a pointer press in the text brings the native selection back.
  const showNativeSelection = () => delete textArea().dataset.searchHighlightActive;
  addTakingHandler(features, "keyDown", (event) => {
    const primary = (event.ctrlKey || event.metaKey) && !event.altKey;
    if (NAVIGATION_KEYS.has(event.key) || (primary && event.key.toLowerCase() === "a")) showNativeSelection();
    return false;
  });
  textArea().addEventListener("mousedown", showNativeSelection, true);
  editor.parts.el.caretLineInput.addEventListener("mousedown", showNativeSelection, true);
  // Marks are drawn near the view only: scrolling brings them to the rows it reaches.
  textArea().addEventListener("scroll", () => {
    const tab = activeTab();
    if (tab && foundIn(state, tab.text, tab.id, versionOf(tab)) && !lightMode(tab)) editor.parts.painter.scheduleTransientDecorations();
  }, { passive: true });

  features.clearSearchMarks = () => clearSearch(false);
  features.searchMatches = () => {
    const tab = activeTab();
    return tab && foundIn(state, tab.text, tab.id, versionOf(tab)) ? { ranges: state.matches, current: state.current } : { ranges: [], current: -1 };
  };
  const earlier = features.transientDecorations;
  features.transientDecorations = (text, wanted) => (features.caretCount() < 2 ? searchDecorations(text, wanted) : null) ?? earlier(text, wanted);
  shortcutActions.openFind = () => open("find");
  shortcutActions.openReplace = () => open("replace");
  fullViewClosers.findPanel = hide;
  addTextApplier(8, relabel);
}
