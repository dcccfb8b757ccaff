/// The editor core in the page: builds the editor over the page's elements,
/// reads the settings and theme in force, and binds itself to the documents
/// and the page shell's hooks.
import { createEditor, type Editor } from "./editor.ts";
import type { EditorHost, EditorTab } from "./environment.ts";
import { defaultEditorFeatures, type EditorFeatures } from "./features.ts";
import { behaviorSettings, onSettingsChange, viewSettings } from "../shell/settings.ts";
import { onThemeChange, syntaxTheme } from "../shell/themes.ts";
import { pageHooks, shortcutActions } from "../shell/hooks.ts";
import { startupSteps } from "../shell/startup.ts";
import { t } from "../shell/texts.ts";
import { readItem, writeItem } from "../shell/storage.ts";
import { activeTab, bindDocumentEditor, documentHooks, refreshStatusBar, scheduleSessionSave, tabTextChanged, type DocumentEditor } from "../documents/index.ts";
import type { TabRecord } from "../documents/tab-record.ts";
import { warmUpRowPainting } from "./warm-up.ts";

/// The local storage key of the minimap setting, shared with the other edition.
const MINIMAP_SETTING = "editor.minimapVisible";

/// The features the page's editor is built with; each feature binds itself into it.
export const editorFeatures: EditorFeatures = defaultEditorFeatures();

const host: EditorHost = {
  activeTab: () => (activeTab() as EditorTab | undefined) ?? null,
  viewSettings: () => viewSettings,
  behaviorSettings: () => behaviorSettings,
  syntaxTheme: () => syntaxTheme,
  minimapSetting: () => readItem(MINIMAP_SETTING) !== "false",
  storeMinimapSetting: (visible) => writeItem(MINIMAP_SETTING, visible ? "true" : "false"),
  dropDiagnostics: (tab) => documentHooks.dropDiagnostics(tab as TabRecord),
  tabChanged: (tab, before, change, rows, versions) => tabTextChanged(tab as TabRecord, before, change, rows, versions),
  refreshStatus: () => refreshStatusBar(),
  saveSession: () => scheduleSessionSave(),
  comparisonOpen: () => documentHooks.compareActive(),
  loadingText: () => t("loading"),
  previewShown: () => {
    const record = activeTab();
    return record ? documentHooks.previewShowing(record) : false;
  },
};

export const editor: Editor = createEditor(host, editorFeatures);

/// How long after the editor is built the row painting runs on its sample:
/// past the start's own work, before a user's first open.
const WARM_UP_DELAY_MS = 200;
setTimeout(() => warmUpRowPainting(), WARM_UP_DELAY_MS);

let loaderToken = 0;

const documentEditor: DocumentEditor = {
  enterTab: (record) => editor.enterTab(record),
  leaveTab: (record) => editor.leaveTab(record),
  // Until its entry has finished, the record's stored view is the one to keep.
  captureView: (record) => editor.captureView(record),
  syncFromEditor: (record) => editor.syncTabFromEditor(record),
  hasKeptView: (record) => editor.hasValidKeptView(record),
  releaseTabs(ids, activeReleased) {
    for (const id of ids) editor.forgetTab(id);
    if (activeReleased) {
      editor.resetInput();
      editorFeatures.clearSearchMarks();
    }
  },
  replaceText(record, text) {
    if (activeTab() !== record) editor.replaceInactiveText(record, text);
    else editor.replaceRange(0, record.text.length, text, 0, 0);
  },
  replaceRange(record, start, end, text, selectionStart, selectionEnd) {
    if (activeTab() === record) editor.replaceRange(start, end, text, selectionStart, selectionEnd);
  },
  showEmpty: () => editor.showEmpty(),
  renderNow: () => editor.renderDocumentNow(),
  comparisonChanged: () => editor.comparisonChanged(),
  focus: () => editor.focus(),
  showLoader: () => {
    loaderToken = editor.showLoader();
  },
  hideLoader: () => editor.hideLoader(loaderToken),
  viewSnapshot: () => editor.captureViewSnapshot(),
  applyViewSnapshot: (record, snapshot) => editor.restoreViewSnapshot(record, snapshot),
};
bindDocumentEditor(documentEditor);

pageHooks.scheduleRender = (delay, rebuildMinimap, reason) => {
  if (reason === "theme-change") editor.themeChanged();
  editor.scheduleRender(delay, rebuildMinimap, reason);
};
pageHooks.setLineWrap = (mode) => editor.setLineWrap(mode);
pageHooks.scheduleViewRestore = () => editor.scheduleViewRestore();
pageHooks.resumeViewRestore = () => editor.resumeViewRestore();
pageHooks.isViewRestorePending = () => editor.viewRestorePending();
pageHooks.commitCaretLineSelection = () => void editor.commitCaretLineSelection();
pageHooks.onPageResize = () => editor.pageResized();
shortcutActions.undo = () => void editor.undo();
shortcutActions.redo = () => void editor.redo();
shortcutActions.moveToLineEnd = () => editor.caretToRowEnd();
shortcutActions.moveToDocumentEnd = () => editor.caretToDocumentEnd();
shortcutActions.selectAllInLineEditor = () => editor.selectAll();
startupSteps.applyMinimapVisibility = () => editor.applyMinimapVisibility();
onThemeChange(() => editor.themeChanged());
onSettingsChange((change) => {
  if (change.kind === "view") editor.metricsChanged();
});
