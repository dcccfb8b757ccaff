/// What the editor core needs from the rest of the page: the active tab
/// record, the settings in force and the effects of an edit outside the
/// editor (changed mark, status line, diagnostics, session).
import type { BehaviorSettings, ViewSettings } from "../shell/settings.ts";
import type { TextChange } from "./text-change.ts";
import type { TextVersions } from "./text-version.ts";

/// The fields of a tab record that the editor reads and writes.
export interface EditorTab {
  id: string;
  path: string | null;
  title: string;
  text: string;
  selectionStart: number;
  selectionEnd: number;
  scrollTop: number;
  scrollLeft: number;
  lightweightMode: boolean;
  markdownGuide?: unknown;
}

/// The settings in force are the page's own (read through the host, so a test page may hold its own copy).
export type EditorViewSettings = ViewSettings;
export type EditorBehaviorSettings = BehaviorSettings;

export interface EditorThemeColours {
  minimapBackground: string;
  minimapText: string;
}

export interface EditorHost {
  activeTab(): EditorTab | null;
  viewSettings(): EditorViewSettings;
  behaviorSettings(): EditorBehaviorSettings;
  syntaxTheme(): EditorThemeColours;
  /// Whether the user keeps the minimap open, and storing that choice.
  minimapSetting(): boolean;
  storeMinimapSetting(visible: boolean): void;
  dropDiagnostics(tab: EditorTab): void;
  /// The tab's text changed (from `before`, by `change`): refresh its changed
  /// mark and the status line (`rows`: its row count, when known).
  /// `versions`: the text's versions before and after the change.
  tabChanged(tab: EditorTab, before: string, change: TextChange | null, rows?: number, versions?: TextVersions): void;
  refreshStatus(): void;
  saveSession(): void;
  /// Whether a comparison view is open (the caches keep nothing then).
  comparisonOpen(): boolean;
  /// The loader's text ("" keeps the one in the page).
  loadingText(): string;
  /// Whether the Markdown preview covers the editor.
  previewShown(): boolean;
}
