/// Calls from the documents into parts of the page built elsewhere (folder
/// tree, compare view, markdown preview, diagnostics, windows). Each part
/// puts its function in place when its module loads; until then the default
/// here stands and keeps its place in the documents' sequences.
import type { ExternalChange } from "./external-change.ts";
import type { TabRecord } from "./tab-record.ts";

export const documentHooks = {
  /// Marks the active file's row in the folder tree.
  markActiveTreeRows(): void {},
  /// Opens the folder as the workspace (folder tree).
  openWorkspaceFolder(path: string): void | Promise<void> {},
  /// Applies a stored sidebar width (page shell).
  applySidebarWidth(width: number): void {},
  /// Closes the folder tree's context menu.
  closeFolderContextMenu(): void {},

  /// Whether the compare view is open.
  compareActive(): boolean {
    return false;
  },
  /// Opens the compare view for a change on disk; false when the texts do
  /// not differ (the view then shows its own notice) or no view exists.
  openCompareForChange(record: TabRecord, change: ExternalChange): boolean {
    return false;
  },
  /// Records were released: the compare view closes when it shows one of them.
  releaseCompare(ids: ReadonlySet<string>): void {},

  /// The markdown preview: whether it shows for the record, and its redraw after the strip changed.
  previewShowing(record: TabRecord): boolean {
    return false;
  },
  refreshMarkdownPreview(): void {},
  /// The guide tab's title in the interface language.
  guideTitle(): string {
    return "Markdown syntax";
  },
  /// The guide's text in the interface language (what its status counts).
  guideText(): string {
    return "";
  },
  /// The markdown toggle placed beside a markdown record's tab, or null.
  markdownTabToggle(record: TabRecord): HTMLElement | null {
    return null;
  },

  /// Drops the record's diagnostics and refreshes the syntax-check status.
  dropDiagnostics(record: TabRecord): void {},
  refreshDiagnosticsStatus(record: TabRecord | null): void {},

  /// Windows: whether another editor window holds the path (and was asked to
  /// show it), whether any other editor window is open, and tearing tabs off.
  async showInOtherWindow(path: string): Promise<boolean> {
    return false;
  },
  async otherEditorWindowOpen(): Promise<boolean> {
    return false;
  },
  closeThisWindow(): void {},
  /// A torn-off window's records changed: its unsaved text is kept again.
  keepWindowTabs(): void {},
  detachTab(id: string): Promise<void> | void {},
  /// A dragged tab released outside the window (the pointer's place is read from the host).
  dropTabOutside(id: string): Promise<void> | void {},
  /// The drag preview that follows a dragged tab; the offsets are where the tab was pressed.
  moveTabDragPreview(id: string, clientX: number, clientY: number, outside: boolean, offsetX: number, offsetY: number): void {},
  hideTabDragPreview(): void {},
};
