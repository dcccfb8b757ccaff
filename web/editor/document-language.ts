/// What a tab's file name and mode say about its text: the colouring and
/// scanning languages, its syntax scan and the rows its diagnostics mark.
/// A tab in light mode is neither coloured nor scanned.
import type { EditorTab } from "./environment.ts";
import type { Decoration } from "./decorations.ts";
import { colouringLanguageFor, extensionOf, scanningLanguageFor } from "./language.ts";
import { knownLanguage, type ColouringContext } from "./colouring.ts";
import type { SyntaxScan, SyntaxScanCache } from "./syntax-scan.ts";
import { distributeToRows } from "./decorations.ts";
import { rowIndex } from "./rows.ts";
import { versionOf } from "./text-version.ts";

export function lightMode(tab: EditorTab | null): boolean {
  return tab?.lightweightMode === true;
}

export function tabExtension(tab: EditorTab | null): string | null {
  return tab ? extensionOf(tab.path ?? tab.title) : null;
}

/// The colouring language of a tab (none in light mode or unknown to the highlighter).
export function colouringLanguage(tab: EditorTab | null): string | null {
  if (!tab || tab.lightweightMode) return null;
  const language = colouringLanguageFor(tabExtension(tab));
  return knownLanguage(language) ? language : null;
}

export function scanningLanguage(tab: EditorTab | null): string | null {
  if (!tab || tab.lightweightMode) return null;
  return scanningLanguageFor(tabExtension(tab));
}

/// The syntax scan of a tab's text (`text`, the one it holds now) from the
/// kept scans, found by the text's version (none without a tab or in light mode).
export function tabScan(scans: Pick<SyntaxScanCache, "scan">, tab: EditorTab | null, text: string): SyntaxScan | null {
  if (!tab || tab.lightweightMode) return null;
  return scans.scan(text, scanningLanguage(tab), versionOf(tab));
}

export function colouringContext(scans: Pick<SyntaxScanCache, "scan">, tab: EditorTab | null, text: string): ColouringContext {
  return { language: colouringLanguage(tab), scan: tabScan(scans, tab, text) };
}

/// The rows holding at least one of the diagnostics.
export function diagnosticRows(text: string, diagnostics: readonly Decoration[] | null): Set<number> {
  if (!diagnostics || diagnostics.length === 0) return new Set();
  return new Set(distributeToRows([...diagnostics], rowIndex(text).starts, text.length).keys());
}
