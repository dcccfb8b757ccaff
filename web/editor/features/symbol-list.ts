/// What the symbol list shows: the symbols a filter keeps and each row's texts.
import { extensionOf } from "../language.ts";
import { scanSymbols, type DocumentSymbol } from "./symbol-scan.ts";

export interface SymbolSource {
  path: string | null;
  title: string;
  text: string;
  lightweightMode: boolean;
}

/// The extension that chooses the scanners: the path's, else the title's.
export function symbolExtension(source: Pick<SymbolSource, "path" | "title">): string | null {
  return extensionOf(source.path) ?? extensionOf(source.title);
}

/// The symbols of a tab: none without a tab or in light mode.
export function tabSymbols(source: SymbolSource | null): DocumentSymbol[] {
  if (!source || source.lightweightMode) return [];
  return scanSymbols(source.text, symbolExtension(source));
}

/// The symbols whose name, kind and detail (lower-cased, joined by spaces)
/// hold the filter text (trimmed, lower-cased); all of them for an empty filter.
export function filterSymbols(symbols: readonly DocumentSymbol[], filter: string): DocumentSymbol[] {
  const wanted = filter.trim().toLowerCase();
  if (!wanted) return symbols.slice();
  return symbols.filter((symbol) => `${symbol.name} ${symbol.kind} ${symbol.detail ?? ""}`.toLowerCase().includes(wanted));
}

/// The note under a symbol's name: its detail and line, or the line alone.
export function symbolDetailText(symbol: DocumentSymbol): string {
  return symbol.detail ? `${symbol.detail} / line ${symbol.line}` : `line ${symbol.line}`;
}
