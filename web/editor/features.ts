/// The one extension point of the editor core: what the editing features
/// built elsewhere (multiple carets, find and replace, pairing, diagnostics,
/// symbols) tell it and do for it. The editor is built with one such object
/// and reads it on every call, so a feature puts its function in place when
/// its module loads; until then the default stands.
import type { Decoration } from "./decorations.ts";
import type { EditorTab } from "./environment.ts";

/// The passing decorations: extra carets, else search matches, else occurrences of the selected text.
export interface TransientDecorations {
  decorations: Decoration[];
  query: string;
  kind: "carets" | "search" | "occurrences" | null;
}

export interface EditorFeatures {
  /// The tab's diagnostics as decorations, compared by identity.
  diagnostics(tab: EditorTab): readonly Decoration[] | null;
  transientDecorations(text: string): TransientDecorations;
  /// Rows of the bracket pair around the caret.
  bracketMatchRows(text: string): number[];
  /// How many carets exist (1 without extra carets).
  caretCount(): number;
  /// Clears extra carets without redrawing.
  clearExtraCarets(): void;
  /// Clears search marks without redrawing.
  clearSearchMarks(): void;
  /// Search matches for the minimap's marks.
  searchMatches(): { ranges: { start: number; end: number }[]; current: number };
  /// The document changed in full: the symbol list follows.
  refreshSymbols(): void;
}

/// The features of an editor none of them has extended yet.
export function defaultEditorFeatures(): EditorFeatures {
  return {
    diagnostics: () => null,
    transientDecorations: () => ({ decorations: [], query: "", kind: null }),
    bracketMatchRows: () => [],
    caretCount: () => 1,
    clearExtraCarets: () => {},
    clearSearchMarks: () => {},
    searchMatches: () => ({ ranges: [], current: -1 }),
    refreshSymbols: () => {},
  };
}
