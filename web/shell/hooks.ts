/// Calls from the page shell into parts of the page that are built elsewhere
/// (the editor core, documents, tree, notices). Each part puts its function in
/// place when its module loads; until then the shell's default stands.

import type { LineWrapMode } from "./settings.ts";
import { loadMarkdownModule } from "./markdown-module.ts";

export type RenderReason = "document-change" | "diagnostics-change" | "metrics-change" | "theme-change";

export const pageHooks = {
  /// The markdown renderer bundle, loaded on first use.
  loadMarkdownModule,
  /// Requests a full render pass after a delay (the editor's render scheduler).
  scheduleRender(delayMs: number, rebuildMinimap: boolean, reason: RenderReason): void {},
  /// Applies the line-wrap mode to the editor (default: the attributes only).
  setLineWrap(mode: LineWrapMode): void {
    const wrap = mode === "wrap";
    document.querySelector(".editor-area")?.setAttribute("data-line-wrap", String(wrap));
    for (const id of ["editor", "input-line-editor"]) document.getElementById(id)?.setAttribute("wrap", wrap ? "soft" : "off");
  },
  /// Closes an open suggestion list.
  closeSuggestions(): void {},
  /// View restore of the editor across window moves and resizes.
  scheduleViewRestore(): void {},
  resumeViewRestore(): void {},
  isViewRestorePending(): boolean {
    return false;
  },
  /// Page resize work of the editor (minimap redraw, wrap width).
  onPageResize(): void {},
  /// Copies the caret-line editor's selection to the text area and the tab.
  commitCaretLineSelection(): void {},
  /// Whether the active tab shows its markdown preview and the focus is inside it.
  isPreviewFocused(): boolean {
    return false;
  },
  /// Whether the markdown preview is shown (the theme button then opens its own panel).
  isMarkdownPreviewShown(): boolean {
    return false;
  },
  /// The preview theme panel, when the markdown part provides one.
  previewThemePanel: null as null | {
    isOpen(): boolean;
    open(): void;
    close(): void;
    element(): HTMLElement | null;
    title(): string;
  },
};

/// The actions of the global shortcuts, each filled by the part that owns it.
export const shortcutActions: Record<ShortcutAction, (() => void) | null> = {
  alignSelection: null,
  redo: null,
  selectAllInLineEditor: null,
  undo: null,
  moveToLineEnd: null,
  moveToDocumentEnd: null,
  save: null,
  openFind: null,
  openReplace: null,
  toggleSymbols: null,
  toggleComment: null,
  addNextMatch: null,
};

export type ShortcutAction =
  | "alignSelection"
  | "redo"
  | "selectAllInLineEditor"
  | "undo"
  | "moveToLineEnd"
  | "moveToDocumentEnd"
  | "save"
  | "openFind"
  | "openReplace"
  | "toggleSymbols"
  | "toggleComment"
  | "addNextMatch";
