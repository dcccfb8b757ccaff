/// The one extension point of the editor core: what the editing features
/// built elsewhere (multiple carets, find and replace, pairing, diagnostics,
/// symbols) tell it and do for it. The editor is built with one such object
/// and reads it on every call, so a feature puts its function in place when
/// its module loads; until then the default stands.
import type { Decoration } from "./decorations.ts";
import type { EditorTab } from "./environment.ts";
import type { Segment } from "./colouring.ts";

/// The surface a key or an input arrived on: the text area or the caret-line editor.
export type EditSurface = "text-area" | "caret-line";

/// The passing decorations: extra carets, else search matches, else occurrences of the selected text.
export interface TransientDecorations {
  decorations: Decoration[];
  query: string;
  kind: "carets" | "search" | "occurrences" | null;
}

/// Whether a caller needs the passing marks themselves or only their kind.
export type TransientWanted = "marks" | "kind";

export interface EditorFeatures {
  /// The tab's diagnostics as decorations, compared by identity.
  diagnostics(tab: EditorTab): readonly Decoration[] | null;
  /// The passing decorations of `text`; with "kind", only their kind and
  /// query, without making the marks (only extra carets and search matches
  /// are told apart from none then).
  transientDecorations(text: string, wanted?: TransientWanted): TransientDecorations;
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
  /// Run first on every key-down of either surface (not while composing);
  /// true when the feature took the key (it prevents the default itself).
  keyDown(event: KeyboardEvent, surface: EditSurface): boolean;
  /// One typed character before the engine inserts it (not while composing,
  /// fewer than two carets); true when handled, and the insertion is cancelled.
  typing(tab: EditorTab, character: string, surface: EditSurface): boolean;
  /// A line break typed over start..end: the text to insert in its place (the
  /// break and the new row's indentation) as the same undo step, or null.
  lineBreakText(tab: EditorTab, start: number, end: number): string | null;
  /// After every input the core applied on either surface (not while composing).
  afterInput(tab: EditorTab, inputType: string, data: string | null): void;
  /// At two or more carets the text area's input goes here; true when handled.
  multiCaretInput(event: InputEvent): boolean;
  /// At two or more carets a composition goes here; true when handled.
  multiCaretComposition(phase: "start" | "update" | "end", data: string): boolean;
  /// Extra decorations of one rendered row (colour swatches), in document
  /// offsets; `segments` are the row's coloured pieces. Not called in light mode.
  rowDecorations(rowText: string, rowStart: number, segments: readonly Segment[]): Decoration[];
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
    keyDown: () => false,
    typing: () => false,
    lineBreakText: () => null,
    afterInput: () => {},
    multiCaretInput: () => false,
    multiCaretComposition: () => false,
    rowDecorations: () => [],
  };
}
