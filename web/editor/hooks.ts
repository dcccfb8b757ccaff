/// Calls from the editor core into the editing features built elsewhere
/// (multiple carets, find and replace, pairing, diagnostics). Each feature
/// puts its function in place when its module loads; until then the
/// default here stands.
import type { Decoration } from "./decorations.ts";
import type { EditorTab } from "./environment.ts";

export const editorHooks = {
  /// The active tab's diagnostics as decorations, compared by identity.
  diagnostics(tab: EditorTab): readonly Decoration[] | null {
    return null;
  },
  /// Extra carets, else search matches, else occurrences of the selected text.
  transientDecorations(text: string): { decorations: Decoration[]; query: string; kind: "carets" | "search" | "occurrences" | null } {
    return { decorations: [], query: "", kind: null };
  },
  /// Rows of the bracket pair around the caret.
  bracketMatchRows(text: string): number[] {
    return [];
  },
  /// How many carets exist (1 without extra carets).
  caretCount(): number {
    return 1;
  },
  clearExtraCarets(): void {},
  clearSearchMarks(): void {},
  /// Search matches for the minimap's marks.
  searchMatches(): { ranges: { start: number; end: number }[]; current: number } {
    return { ranges: [], current: -1 };
  },
  refreshSymbols(): void {},
};
