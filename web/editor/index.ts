/// The editor core in the page: builds the editor over the page's elements,
/// reads the settings and theme in force, and binds itself to the documents
/// and the page shell's hooks.
import { createEditor, type Editor } from "./editor.ts";
import type { EditorHost, EditorTab } from "./environment.ts";
import { editorHooks } from "./hooks.ts";
import { transactionBetween } from "./transaction.ts";
import type { TextSurface } from "./dom/surface.ts";
import { behaviorSettings, onSettingsChange, viewSettings } from "../shell/settings.ts";
import { onThemeChange, syntaxTheme } from "../shell/themes.ts";
import { pageHooks, shortcutActions } from "../shell/hooks.ts";
import { startupSteps } from "../shell/startup.ts";
import { t } from "../shell/texts.ts";
import { activeTab, bindDocumentEditor, documentHooks, refreshStatusBar, scheduleSessionSave, tabTextChanged, type DocumentEditor } from "../documents/index.ts";
import type { TabRecord } from "../documents/tab-record.ts";

export { editorHooks } from "./hooks.ts";

const host: EditorHost = {
  activeTab: () => (activeTab() as EditorTab | undefined) ?? null,
  viewSettings: () => viewSettings,
  behaviorSettings: () => behaviorSettings,
  syntaxTheme: () => syntaxTheme,
  diagnostics: (tab) => editorHooks.diagnostics(tab),
  dropDiagnostics: (tab) => documentHooks.dropDiagnostics(tab as TabRecord),
  tabChanged: (tab) => tabTextChanged(tab as TabRecord),
  refreshStatus: () => refreshStatusBar(),
  saveSession: () => scheduleSessionSave(),
  transientDecorations: (text) => editorHooks.transientDecorations(text),
  comparisonOpen: () => documentHooks.compareActive(),
  refreshSymbols: () => editorHooks.refreshSymbols(),
  loadingText: () => t("loading"),
  previewShown: () => {
    const record = activeTab();
    return record ? documentHooks.previewShowing(record) : false;
  },
};

export const editor: Editor = createEditor(host);
const core = editor.parts;
(core.layout as TextSurface).bracketMatchRows = (text) => editorHooks.bracketMatchRows(text);
core.input.caretCount = () => editorHooks.caretCount();
core.edits.clearExtraCarets = () => editorHooks.clearExtraCarets();
core.edits.clearSearchMarks = () => editorHooks.clearSearchMarks();
core.minimap.searchMatches = () => editorHooks.searchMatches();

let loaderToken = 0;

const documentEditor: DocumentEditor = {
  enterTab: (record) => editor.enterTab(record),
  leaveTab: (record) => editor.leaveTab(record),
  captureView(record) {
    // Until its entry has finished, the record's stored view is the one to keep.
    if (record.markdownGuide || core.views.entering) return;
    const selection = editor.currentSelection();
    core.dispatcher.select(record, selection.start, selection.end);
    record.scrollTop = core.el.editor.scrollTop;
    record.scrollLeft = core.layout.horizontalScrollLeft();
  },
  syncFromEditor: (record) => {
    if (core.views.entering) {
      core.textArea.flushEditorText();
      const selection = { start: record.selectionStart, end: record.selectionEnd };
      core.dispatcher.dispatch(record, transactionBetween(record.text, core.el.editor.value, selection, null), { textArea: "none", announce: false });
    } else core.edits.syncTabFromEditor();
  },
  hasKeptView: (record) => editor.hasValidKeptView(record),
  releaseTabs(ids, activeReleased) {
    for (const id of ids) editor.forgetTab(id);
    if (activeReleased) core.input.reset();
  },
  replaceText(record, text) {
    if (activeTab() !== record) {
      // A tab in the background only takes the text: its view is built when it is entered.
      core.dispatcher.dispatch(record, transactionBetween(record.text, text, { start: 0, end: 0 }, null), { textArea: "none", announce: false });
      return;
    }
    editor.replaceRange(0, record.text.length, text, 0, 0);
  },
  showEmpty: () => editor.showEmpty(),
  renderNow: () => editor.renderDocumentNow(),
  focus: () => core.el.editor.focus({ preventScroll: true }),
  showLoader: () => {
    loaderToken = core.views.showLoader();
  },
  hideLoader: () => core.views.hideLoader(loaderToken),
  viewSnapshot: () => editor.captureViewSnapshot(),
  applyViewSnapshot: (record, snapshot) => editor.restoreViewSnapshot(record, snapshot),
};
bindDocumentEditor(documentEditor);

pageHooks.scheduleRender = (delay, rebuildMinimap, reason) => {
  if (reason === "theme-change") core.minimap.applyContrast();
  editor.scheduleRender(delay, rebuildMinimap, reason);
};
pageHooks.setLineWrap = (mode) => editor.setLineWrap(mode);
pageHooks.scheduleViewRestore = () => editor.scheduleViewRestore();
pageHooks.resumeViewRestore = () => editor.resumeViewRestore();
pageHooks.isViewRestorePending = () => core.viewRestore.viewRestorePending();
pageHooks.syncInputLineSelection = () => void editor.commitInputLineSelection();
pageHooks.onPageResize = () => {
  core.layout.invalidateScrollbar();
  core.minimap.updateViewport();
  if (core.layout.wrapMode()) editor.scheduleRender(80, false, "metrics-change");
};
shortcutActions.undo = () => void editor.undo();
shortcutActions.redo = () => void editor.redo();
shortcutActions.moveToLineEnd = () => editor.caretToRowEnd();
shortcutActions.moveToDocumentEnd = () => editor.caretToDocumentEnd();
shortcutActions.selectAllInLineEditor = () => {
  const record = activeTab();
  if (!record) return;
  core.el.editor.focus({ preventScroll: true });
  core.el.editor.setSelectionRange(0, record.text.length);
  core.dispatcher.select(record, 0, record.text.length);
  core.caretLine.hide();
  core.edits.scheduleSelectionSync();
};
startupSteps.applyMinimapVisibility = () => editor.applyMinimapVisibility();
onThemeChange(() => editor.themeChanged());
onSettingsChange((change) => {
  if (change.kind === "view") core.metrics.invalidate();
});
