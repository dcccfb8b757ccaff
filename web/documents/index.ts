/// The documents part of the page: binds the toolbar, status bar, strip and
/// prompts, and fills the page start-up steps it owns (tab strip, session
/// restore, launch paths, session saving, change checks on focus).
import "./documents.css";
import { call, hostAvailable, listen, listenWindow } from "../host/host.ts";
import { addTextApplier } from "../shell/apply-texts.ts";
import { shortcutActions } from "../shell/hooks.ts";
import { setModalCancel } from "../shell/modals.ts";
import { startupSteps } from "../shell/startup.ts";
import {
  activateTab,
  activeTab,
  changeActiveFormat,
  externalChanges,
  files,
  newUntitledTab,
  refreshStatusBar,
  refreshStatusTexts,
  scheduleSessionSave,
  session,
  stripView,
  tabs,
  tabTextChanged,
} from "./documents.ts";
import { documentEditor, usingPlainTextArea } from "./editor-link.ts";
import { renumber } from "../editor/text-version.ts";
import { documentHooks } from "./hooks.ts";
import { answerLargeFilePrompt, bindDocumentPrompts } from "./prompts.ts";
import { readRestoredTexts, readSavedSession, textToRead, type SavedSession, type TextToRead } from "./session.ts";
import { readFileTextInPieces } from "./text-pieces.ts";
import { sanitizeTabRecord, type TabRecord } from "./tab-record.ts";
import { bindTabStrip, renderTabStrip } from "./tab-strip.ts";
import { hideDragPreview, updateDragPreview } from "./drag-preview.ts";
import { listenForOpenFiles, watchFileDrops } from "./drops.ts";
import { recoverKeptTabs, scheduleKeep } from "./kept-tabs.ts";
import {
  closeThisWindow,
  detachTab,
  dropTabOutside,
  otherEditorWindowOpen,
  showInOtherWindow,
  startCrossWindowListeners,
  startDetachedWindow,
} from "./window-links.ts";

export * from "./documents.ts";
export { bindDocumentEditor, type DocumentEditor } from "./editor-link.ts";
export { documentHooks } from "./hooks.ts";

const SIDEBAR_MIN_PX = 180;
const SIDEBAR_MAX_PX = 520;

async function savedAppState(): Promise<Record<string, unknown> | null> {
  const reply = await call<unknown>("saved_app_state");
  return reply !== null && typeof reply === "object" ? (reply as Record<string, unknown>) : null;
}

async function readSavedAppState(): Promise<SavedSession | null> {
  try {
    return readSavedSession(await savedAppState());
  } catch (error) {
    console.error("Failed to read saved app state.", error);
    return null;
  }
}

/// The stored records, each with an id of its own in this window, and those
/// the store left without their texts.
function restoredRecords(stored: readonly unknown[]): { records: TabRecord[]; reads: TextToRead[] } {
  const seen = new Set<string>();
  const records: TabRecord[] = [];
  const reads: TextToRead[] = [];
  for (const value of stored) {
    const record = sanitizeTabRecord(value);
    if (!record) continue;
    if (seen.has(record.id)) record.id = crypto.randomUUID();
    seen.add(record.id);
    records.push(record);
    const read = textToRead(value, record);
    if (read) reads.push(read);
  }
  return { records, reads };
}

export async function restoreSession(): Promise<void> {
  const editor = documentEditor();
  editor.showLoader();
  const saved = await readSavedAppState();
  if (!saved) {
    editor.hideLoader();
    return;
  }
  const restored = restoredRecords(saved.tabs);
  const failed = await readRestoredTexts(restored.reads, {
    fingerprint: (path) => call("file_fingerprint", { path }),
    readText: (path) => readFileTextInPieces(call, path),
    log: (message, error) => console.error(message, error),
  });
  const records = restored.records.filter((record) => !failed.has(record.id));
  if (records.length === 0 && restored.records.length > 0) {
    // Every stored tab was a file that can no longer be read: the next save stores none.
    editor.hideLoader();
    return;
  }
  if (records.length > 0) {
    tabs.replaceAll(records);
    tabs.activeTabId = null;
    session.setSnapshot(records, new Set(restored.reads.map((read) => read.record.id)));
    // The tabs left out leave the store with the next save.
    if (failed.size > 0) session.releaseTabs(failed);
    const active =
      records.find((record) => record.id === saved.activeTabId) ??
      (saved.activePath === null ? undefined : tabs.findByPath(saved.activePath)) ??
      records[0];
    activateTab(active.id);
    stripView.render();
    void externalChanges.checkRestoredTabs(
      records.map((record) => record.id),
      active.id,
    );
    return;
  }
  if (saved.paths.length === 0) {
    editor.hideLoader();
    return;
  }
  editor.hideLoader();
  await files.openFilePaths(saved.paths);
  if (saved.activePath !== null) {
    const held = tabs.findByPath(saved.activePath);
    if (held) activateTab(held.id);
  }
}

export async function restoreWorkspace(): Promise<void> {
  try {
    const state = await savedAppState();
    if (!state) return;
    if (typeof state.sidebarWidth === "number" && Number.isFinite(state.sidebarWidth)) {
      documentHooks.applySidebarWidth(Math.min(SIDEBAR_MAX_PX, Math.max(SIDEBAR_MIN_PX, Math.round(state.sidebarWidth))));
    }
    if (typeof state.workspacePath === "string" && state.workspacePath !== "") documentHooks.openWorkspaceFolder(state.workspacePath);
  } catch (error) {
    console.error("Failed to restore workspace.", error);
  }
}

/// The host holds the main window's close until the page has written its
/// pending session save (the host caps the wait).
async function holdCloseForSessionFlush(): Promise<void> {
  if (!hostAvailable()) return;
  try {
    await call("window|hold_close", { hold: true });
  } catch (error) {
    console.warn("The window's close is not held for the session save.", error);
    return;
  }
  try {
    await listen("window-close-requested", () => {
      void session.flushSessionSave().finally(() => call("window|close").catch((error) => console.error("Failed to close the window.", error)));
    });
  } catch (error) {
    console.warn("Failed to listen for the window's close request.", error);
  }
}

async function startSessionSaving(): Promise<void> {
  session.arm();
  await recoverKeptTabs();
  scheduleSessionSave();
  if (session.isArmed) void holdCloseForSessionFlush();
}

async function startExternalChangeCheck(): Promise<void> {
  if (hostAvailable()) {
    try {
      await listenWindow("window-focus", ({ focused }) => {
        if (focused) externalChanges.onFocusGained();
      });
      return;
    } catch (error) {
      console.warn("Failed to listen for the window's focus; using the page's focus.", error);
    }
  }
  window.addEventListener("focus", () => externalChanges.onFocusGained());
}

/// While the text area stands in for the editor core, its input is the record's text.
function followPlainTextArea(): void {
  const area = document.getElementById("editor") as HTMLTextAreaElement | null;
  if (!area) return;
  area.addEventListener("input", () => {
    const record = activeTab();
    if (!usingPlainTextArea() || !record || record.markdownGuide) return;
    record.text = area.value;
    renumber(record);
    record.selectionStart = area.selectionStart;
    record.selectionEnd = area.selectionEnd;
    tabTextChanged(record);
  });
  const viewChanged = () => {
    if (usingPlainTextArea() && activeTab()) scheduleSessionSave();
  };
  // The text area's own history serves undo and redo until the editor core has its own.
  const native = (command: "undo" | "redo") => () => {
    if (usingPlainTextArea()) document.execCommand(command);
  };
  shortcutActions.undo ??= native("undo");
  shortcutActions.redo ??= native("redo");
  area.addEventListener("scroll", viewChanged);
  area.addEventListener("select", viewChanged);
  area.addEventListener("keyup", viewChanged);
  area.addEventListener("pointerup", viewChanged);
}

function onClick(id: string, action: () => void): void {
  document.getElementById(id)?.addEventListener("click", action);
}

/// Tabs across windows, the drag preview, drops and a second launch's files.
function bindWindows(): void {
  documentHooks.showInOtherWindow = showInOtherWindow;
  documentHooks.otherEditorWindowOpen = otherEditorWindowOpen;
  documentHooks.closeThisWindow = () => void closeThisWindow();
  documentHooks.keepWindowTabs = scheduleKeep;
  documentHooks.detachTab = detachTab;
  documentHooks.dropTabOutside = dropTabOutside;
  documentHooks.moveTabDragPreview = updateDragPreview;
  documentHooks.hideTabDragPreview = hideDragPreview;
  startupSteps.startCrossWindowListeners = startCrossWindowListeners;
  startupSteps.startDetachedWindow = startDetachedWindow;
  startupSteps.listenForOpenFiles = listenForOpenFiles;
  startupSteps.watchFileDrops = watchFileDrops;
}

export function bindDocuments(): void {
  bindTabStrip();
  bindDocumentPrompts();
  onClick("new-file", () => newUntitledTab());
  onClick("open-file", () => void files.showOpenDialog());
  onClick("save-file", () => void files.saveTab(false));
  onClick("save-file-as", () => void files.saveTab(true));
  for (const [id, select] of [
    ["encoding-select", "encoding"],
    ["line-ending-select", "line-ending"],
  ] as const) {
    document.getElementById(id)?.addEventListener("change", (event) => changeActiveFormat(select, (event.target as HTMLSelectElement).value));
  }
  shortcutActions.save = () => void files.saveTab(false);
  setModalCancel("largeFile", () => answerLargeFilePrompt(null));
  followPlainTextArea();
  addTextApplier(7, refreshStatusTexts);

  startupSteps.renderTabStrip = () => renderTabStrip();
  startupSteps.restoreSession = restoreSession;
  startupSteps.openFilePaths = (paths) => files.openFilePaths(paths);
  startupSteps.startSessionSaving = startSessionSaving;
  startupSteps.hideRenderLoader = () => documentEditor().hideLoader();
  startupSteps.startExternalChangeCheck = startExternalChangeCheck;
  startupSteps.restoreWorkspace ??= restoreWorkspace;
  bindWindows();
  refreshStatusBar();
  document.documentElement.dataset.documentsBound = "true";
}
