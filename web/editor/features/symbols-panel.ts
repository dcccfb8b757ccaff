/// The symbols popover: its list of the active document's symbols, the
/// filter field, the count pill, and the jump to a symbol's line.
import "./symbols.css";
import { editor } from "../index.ts";
import type { EditorFeatures } from "../features.ts";
import type { EditorTab } from "../environment.ts";
import { rowCount, rowStartOffset } from "../rows.ts";
import { keptFor, versionOf } from "../text-version.ts";
import { addTextApplier } from "../../shell/apply-texts.ts";
import { byId } from "../../shell/elements.ts";
import { shortcutActions } from "../../shell/hooks.ts";
import { closePopover, configurePopover, isPopoverOpen, togglePopover } from "../../shell/popovers.ts";
import { text } from "../../shell/texts.ts";
import type { DocumentSymbol } from "./symbol-scan.ts";
import { filterSymbols, symbolDetailText, tabSymbols } from "./symbol-list.ts";

/// The last scan, kept while the tab and its text stay the same.
let scanned: { tab: EditorTab; text: string; version: number; path: string | null; title: string; light: boolean; symbols: DocumentSymbol[] } | null = null;

function symbolsOf(tab: EditorTab): DocumentSymbol[] {
  const hit = scanned;
  const version = versionOf(tab);
  if (hit && hit.tab === tab && keptFor(hit, tab.text, version) && hit.path === tab.path && hit.title === tab.title && hit.light === tab.lightweightMode) return hit.symbols;
  const symbols = tabSymbols(tab);
  scanned = { tab, text: tab.text, version, path: tab.path, title: tab.title, light: tab.lightweightMode, symbols };
  return symbols;
}

function span(className: string, content: string): HTMLSpanElement {
  const element = document.createElement("span");
  element.className = className;
  element.textContent = content;
  return element;
}

function emptyNote(content: string): HTMLDivElement {
  const note = document.createElement("div");
  note.className = "symbols-empty";
  note.textContent = content;
  return note;
}

/// One row: names and details go in as text, never as markup. A row of a
/// tab that is no longer active (another file opened while the list showed)
/// brings the list up to date instead of moving the caret in the other file.
function symbolRow(symbol: DocumentSymbol, tab: EditorTab): HTMLButtonElement {
  const row = document.createElement("button");
  row.type = "button";
  row.className = "symbol-row";
  const main = document.createElement("span");
  main.className = "symbol-main";
  main.append(span("symbol-name", symbol.name), span("symbol-detail", symbolDetailText(symbol)));
  row.append(span(`symbol-kind symbol-kind-${symbol.kind}`, text("symbolKinds", symbol.kind)), main, span("symbol-line", String(symbol.line)));
  row.addEventListener("click", (event) => {
    event.stopPropagation();
    if (editor.parts.host.activeTab() === tab) jumpToSymbol(symbol);
    else renderSymbolList();
  });
  return row;
}

/// Rebuilds the list from the active tab and the filter.
export function renderSymbolList(): void {
  const list = byId("symbols-list");
  const count = byId("symbols-count");
  const tab = editor.parts.host.activeTab();
  if (!tab) {
    count.textContent = text("interface", "symbolsCount", { count: 0 });
    list.replaceChildren(emptyNote(text("interface", "symbolsNoActiveFile")));
    return;
  }
  const kept = filterSymbols(symbolsOf(tab), byId<HTMLInputElement>("symbols-search").value);
  count.textContent = text("interface", "symbolsCount", { count: kept.length });
  list.replaceChildren(...(kept.length ? kept.map((symbol) => symbolRow(symbol, tab)) : [emptyNote(text("interface", "symbolsEmpty"))]));
}

function renderIfShown(): void {
  if (isPopoverOpen("symbols")) renderSymbolList();
}

/// Puts the caret at the start of the symbol's line and scrolls that line to
/// a quarter of the view's height.
export function jumpToSymbol(symbol: DocumentSymbol): void {
  closePopover("symbols");
  const parts = editor.parts;
  const tab = parts.host.activeTab();
  if (!tab) return;
  const line = Math.max(1, Math.min(rowCount(tab.text), symbol.line));
  const at = rowStartOffset(tab.text, line);
  editor.moveCaretTo(at);
  const area = parts.el.editor;
  const metrics = parts.metrics.get();
  area.scrollTop = Math.max(0, (line - 1) * metrics.lineHeight - metrics.paddingTop - 0.25 * area.clientHeight);
  parts.layout.syncLayers();
  parts.layout.refreshActiveRowMarks(tab.text);
  parts.caretLine.show(tab.text, at, at);
  parts.caretLine.refreshEditingLineLayer(tab.text);
}

export function bindSymbols(features: EditorFeatures): void {
  const search = byId<HTMLInputElement>("symbols-search");
  configurePopover("symbols", {
    onOpen: () => {
      renderSymbolList();
      // The panel is shown once this returns: the field takes the focus then.
      queueMicrotask(() => {
        search.focus();
        search.select();
      });
    },
  });
  search.addEventListener("input", renderSymbolList);
  shortcutActions.toggleSymbols = () => togglePopover("symbols");
  features.refreshSymbols = renderIfShown;
  addTextApplier(7, renderIfShown);
}
