/// The window's documents: the tab list and its operations (create, switch,
/// close, reorder, drop), the status bar of the active record, and the one
/// instance of each documents service (files, changes on disk, session).
import { rowCount } from "../editor/rows.ts";
import { call } from "../host/host.ts";
import { isMainWindow } from "../shell/page-state.ts";
import { closePopover, isPopoverOpen } from "../shell/popovers.ts";
import { t, text } from "../shell/texts.ts";
import { documentEditor, type ViewSnapshot } from "./editor-link.ts";
import { ExternalChangeMonitor, type ExternalChange } from "./external-change.ts";
import { FingerprintCache } from "./fingerprints.ts";
import { documentHooks } from "./hooks.ts";
import { PendingChoice, renderFeaturesFor, type OpenMode } from "./large-file.ts";
import { PendingSwitch } from "./pending-switch.ts";
import { DocumentFiles } from "./opening.ts";
import { SessionSaver } from "./session.ts";
import { TabList } from "./tab-list.ts";
import type { TextVersions } from "../editor/text-version.ts";
import { ensureMarkdownView, isTabDirty, newTabRecord, noteTextEdit, tabDisplayName, type TabRecord } from "./tab-record.ts";
import { encodingFromSelect, encodingLabel, lineEndingFromSelect, lineEndingLabel, lineEndingValue } from "./text-format.ts";
import { readFileTextInPieces } from "./text-pieces.ts";
import { extensionOf } from "../editor/language.ts";

/// The strip's drawing, put in place by the tab strip module.
export const stripView = {
  render(statusOnly = false): void {},
  updateDirtyDot(record: TabRecord): void {},
  markActiveTab(id: string | null): void {},
  afterSwitch(): void {},
};

/// The two prompts, put in place by the prompts module.
export const promptView = {
  showExternalChange(change: ExternalChange): void {},
  hideExternalChange(): void {},
  askLargeFileMode(path: string, size: number): Promise<OpenMode | null> {
    return Promise.resolve(null);
  },
};

export const largeFileChoice = new PendingChoice<OpenMode>();

export const tabs = new TabList();
export const knownFingerprints = new FingerprintCache();

function logFailure(message: string, error?: unknown): void {
  if (error === undefined) console.error(message);
  else console.error(message, error);
}

export function activeTab(): TabRecord | undefined {
  return tabs.active();
}

export function isMarkdownRecord(record: TabRecord): boolean {
  return record.path !== null && extensionOf(record.path) === "md";
}

export function displayName(record: TabRecord): string {
  return tabDisplayName(record, documentHooks.guideTitle());
}

export const session = new SessionSaver({
  isMainWindow,
  tabs: () => tabs.tabs,
  activeTabId: () => tabs.activeTabId,
  captureActiveView: () => captureActiveView(),
  call: (command, args) => call(command, args),
  log: logFailure,
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

/// A record changed: the session (main) or the kept unsaved text (torn-off windows) follows.
export function scheduleSessionSave(): void {
  session.scheduleSessionSave();
  documentHooks.keepWindowTabs();
}

export const files: DocumentFiles = new DocumentFiles(
  {
    call: (command, args) => call(command, args),
    openDialog: (options) => call("dialog|open", options),
    saveDialog: (defaultPath) => askPlatformSavePath(defaultPath),
    alert: (message) => window.alert(message),
    log: logFailure,
    shownByOtherWindow: (path) => documentHooks.showInOtherWindow(path),
    askLargeFileMode: (path, size) => promptView.askLargeFileMode(path, size),
    binaryFileText: () => t("binaryFileBlocked"),
    showLoader: () => documentEditor().showLoader(),
    hideLoader: () => documentEditor().hideLoader(),
    afterNextFrame: () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
  },
  {
    tabs,
    activateTab: (id) => activateTab(id),
    addRecord: (record) => addRecord(record),
    syncActiveFromEditor: (record) => documentEditor().syncFromEditor(record),
    previewShowing: (record) => documentHooks.previewShowing(record),
    captureViewSnapshot: () => ({ view: documentEditor().viewSnapshot(), text: tabs.active()?.text ?? "" }),
    restoreViewSnapshot: (record, snapshot) => restoreViewSnapshot(record, snapshot as SavedView),
    afterSave: (record, pathChanged) => {
      if (pathChanged) {
        documentHooks.dropDiagnostics(record);
        stripView.render();
        documentEditor().renderNow();
      } else {
        stripView.updateDirtyDot(record);
      }
      refreshStatusBar();
    },
    scheduleSessionSave,
  },
  knownFingerprints,
);

/// The save dialog: the back end's on Windows, the dialog plugin's elsewhere.
function askPlatformSavePath(defaultPath: string): Promise<unknown> {
  if (navigator.platform.toLowerCase().startsWith("win")) return call("choose_save_path", { defaultPath });
  return call("dialog|save", { defaultPath, filters: [{ name: "Text", extensions: ["txt", "md", "log"] }] });
}

export const externalChanges = new ExternalChangeMonitor(
  {
    fingerprint: (path) => call("file_fingerprint", { path }),
    readText: (path) => readFileTextInPieces(call, path),
    findTab: (id) => tabs.find(id),
    activeTab: () => tabs.active(),
    isSaving: (id) => files.saving.has(id),
    compareOpen: () => documentHooks.compareActive(),
    showPrompt: (change) => promptView.showExternalChange(change),
    hidePrompt: () => promptView.hideExternalChange(),
    activateTab: (id) => activateTab(id),
    replaceText: (record, newText) => {
      documentEditor().replaceText(record, newText);
      documentHooks.dropDiagnostics(record);
    },
    refreshTab: (record) => {
      stripView.updateDirtyDot(record);
      if (record.id === tabs.activeTabId) refreshTabStatus(record);
    },
    scheduleSessionSave,
    focusEditor: () => documentEditor().focus(),
    openCompare: (record, change) => documentHooks.openCompareForChange(record, change),
    log: logFailure,
    setTimer: (callback, ms) => setTimeout(callback, ms),
  },
  knownFingerprints,
);

interface SavedView {
  view: ViewSnapshot;
  text: string;
}

const USER_INPUT_EVENTS = ["keydown", "pointerdown", "wheel", "paste", "drop"];

/// The view snapshot of a save, applied again until layout work has settled
/// (at once, after the task, in the next two frames and 180 ms later). Once
/// the user types, clicks or scrolls, or the text changed, the view is theirs
/// and is no longer put back.
function restoreViewSnapshot(record: TabRecord, snapshot: SavedView): void {
  let userActed = false;
  const onInput = () => {
    userActed = true;
  };
  for (const type of USER_INPUT_EVENTS) document.addEventListener(type, onInput, true);
  const apply = () => {
    if (userActed || record.text !== snapshot.text) return;
    if (tabs.activeTabId !== record.id || documentHooks.previewShowing(record)) return;
    documentEditor().applyViewSnapshot(record, snapshot.view);
  };
  apply();
  setTimeout(apply, 0);
  requestAnimationFrame(() => {
    apply();
    requestAnimationFrame(apply);
  });
  setTimeout(() => {
    apply();
    for (const type of USER_INPUT_EVENTS) document.removeEventListener(type, onInput, true);
  }, 180);
}

// The record being entered: the editor puts its view in place two frames
// after entering, so until then the record's own view is the true one and a
// capture (by a session save) must not overwrite it with the editor's.
let enteringId: string | null = null;

export function captureActiveView(): void {
  const record = tabs.active();
  if (record && !record.markdownGuide && record.id !== enteringId) documentEditor().captureView(record);
}

function leaveActive(): void {
  const record = tabs.active();
  if (record) documentEditor().leaveTab(record);
}

function applyLightMode(record: TabRecord | undefined): void {
  const area = document.querySelector<HTMLElement>(".editor-area");
  if (area) area.dataset.lightweightMode = String(!renderFeaturesFor(record, true).syntaxColouring && !!record);
}

function enter(record: TabRecord): void {
  applyLightMode(record);
  enteringId = record.id;
  documentEditor().enterTab(record);
  requestAnimationFrame(() =>
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        if (enteringId === record.id) enteringId = null;
      }),
    ),
  );
}

/// Adds a new record at the end (or right after the active one for the guide tab) and activates it.
export function addRecord(record: TabRecord, afterActive = false): void {
  leaveActive();
  if (afterActive) tabs.insertAfter(record, tabs.activeTabId);
  else tabs.append(record);
  tabs.activeTabId = record.id;
  enter(record);
  stripView.render();
}

export function newUntitledTab(asGuide = false): TabRecord {
  const record = newTabRecord();
  if (asGuide) record.markdownGuide = { scrollTop: 0, sourceTabId: tabs.activeTabId };
  addRecord(record, asGuide);
  return record;
}

// A click's switch waits two frames (so the highlight and the loader paint
// first) unless the editor keeps a ready view of the record.
const pendingSwitch = new PendingSwitch(() => document.querySelector<HTMLElement>(".editor-area")?.dataset ?? null);

export function pendingSwitchId(): string | null {
  return pendingSwitch.id;
}

export function cancelPendingSwitch(remark = true): void {
  if (pendingSwitch.cancel()) documentEditor().hideLoader();
  if (remark) stripView.markActiveTab(tabs.activeTabId);
}

export function requestTabSwitch(id: string): void {
  const record = tabs.find(id);
  if (!record || id === tabs.activeTabId) {
    cancelPendingSwitch(true);
    return;
  }
  cancelPendingSwitch(false);
  stripView.markActiveTab(id);
  pendingSwitch.switchTo(id, documentEditor().hasKeptView(record), () => documentEditor().showLoader(), () => activateTab(id));
}

export function activateTab(id: string): void {
  const record = tabs.find(id);
  if (!record || id === tabs.activeTabId) {
    cancelPendingSwitch(true);
    return;
  }
  cancelPendingSwitch(false);
  leaveActive();
  tabs.activeTabId = id;
  if (isMarkdownRecord(record)) ensureMarkdownView(record);
  enter(record);
  stripView.markActiveTab(id);
  documentHooks.refreshMarkdownPreview();
  refreshStatusBar();
  requestAnimationFrame(() => stripView.afterSwitch());
  documentHooks.markActiveTreeRows();
  scheduleSessionSave();
}

/// Everything a closed record leaves behind is dropped.
function releaseRecords(released: TabRecord[], activeReleased: boolean): void {
  const ids = new Set(released.map((record) => record.id));
  documentEditor().releaseTabs(ids, activeReleased);
  for (const record of released) documentHooks.dropDiagnostics(record);
  externalChanges.releaseTabs(ids);
  session.releaseTabs(ids);
  for (const record of released) if (record.path !== null) files.forgetFileState(record.path);
  documentHooks.releaseCompare(ids);
  if (!documentHooks.compareActive()) externalChanges.showNextExternalChange();
}

async function afterRemoval(wasActive: boolean): Promise<void> {
  if (tabs.length === 0) {
    stripView.render();
    if (await documentHooks.otherEditorWindowOpen()) documentHooks.closeThisWindow();
    return;
  }
  if (wasActive) {
    const record = tabs.active();
    if (record) enter(record);
  }
  stripView.render();
}

export function closeTab(id: string): boolean {
  const record = tabs.find(id);
  if (!record) return false;
  if (isTabDirty(record) && !window.confirm(`${displayName(record)} has unsaved changes. Close it?`)) return false;
  removeTab(id);
  return true;
}

export function removeTab(id: string): void {
  const removed = tabs.remove(id);
  if (!removed) return;
  releaseRecords([removed.record], removed.wasActive);
  void afterRemoval(removed.wasActive);
}

export function moveTab(id: string, targetId: string, after: boolean): void {
  if (tabs.move(id, targetId, after)) stripView.render();
}

/// Releases, without asking, every record at or under a deleted path. A
/// record holding unsaved text stays open with it, as a record whose file
/// is gone, so a delete never loses text the user typed.
export function dropTabsUnderPath(path: string): void {
  const doomed = tabs.recordsUnderPath(path).filter((record) => !isTabDirty(record));
  if (doomed.length === 0) return;
  const activeWent = doomed.some((record) => record.id === tabs.activeTabId);
  for (const record of doomed) tabs.remove(record.id);
  if (activeWent) tabs.activeTabId = tabs.tabs[0]?.id ?? null;
  releaseRecords(doomed, activeWent);
  if (activeWent) {
    const record = tabs.active();
    if (record) enter(record);
  }
  stripView.render();
  scheduleSessionSave();
}

function byId<T extends HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function setDisabled(id: string, disabled: boolean): void {
  const element = byId<HTMLButtonElement>(id);
  if (element) element.disabled = disabled;
}

function countText(record: TabRecord, rows?: number): string {
  const body = record.markdownGuide ? documentHooks.guideText() : record.text;
  // The editor keeps the row split of the text it edits, carried across each edit.
  const values = { rows: rows !== undefined && !record.markdownGuide ? rows : rowCount(body), chars: body.length };
  return record.lightweightMode
    ? text("status", "rowsCharsLight", { ...values, mode: t("lightweightModeStatus") })
    : text("status", "rowsChars", values);
}

function setText(id: string, value: string): void {
  const element = byId(id);
  if (element) element.textContent = value;
}

/// The status fields of the active record, leaving the editor alone
/// (`rows`: the row count of its text, when known).
export function refreshTabStatus(record: TabRecord | undefined = tabs.active(), rows?: number): void {
  if (!record || record.id !== tabs.activeTabId) return;
  // The syntax check and the markdown guide may label their button themselves after this.
  setText("syntax-check-button", text("status", "button"));
  const path = byId("file-path");
  if (path) path.textContent = record.markdownGuide ? displayName(record) : (record.path ?? text("status", "noFileSelected"));
  const count = byId("document-count");
  if (count) count.textContent = countText(record, rows);
  const encoding = byId("document-encoding");
  if (encoding) encoding.textContent = encodingLabel(record.encoding);
  const lineEnding = byId("document-line-ending");
  if (lineEnding) lineEnding.textContent = lineEndingLabel(record.lineEnding);
  const encodingSelect = byId<HTMLSelectElement>("encoding-select");
  if (encodingSelect) encodingSelect.value = record.encoding;
  const lineEndingSelect = byId<HTMLSelectElement>("line-ending-select");
  if (lineEndingSelect) lineEndingSelect.value = lineEndingValue(record.lineEnding);
  const guide = !!record.markdownGuide;
  for (const id of ["save-file", "save-file-as", "format-status-button"]) setDisabled(id, guide);
  if (guide) hideFormatPanel();
  documentHooks.refreshDiagnosticsStatus(record);
}

export function refreshStatusBar(): void {
  const record = tabs.active();
  const empty = String(!record);
  document.querySelector<HTMLElement>(".tabbar")?.setAttribute("data-empty", empty);
  document.querySelector<HTMLElement>(".editor-area")?.setAttribute("data-empty", empty);
  applyLightMode(record);
  if (record) {
    refreshTabStatus(record);
    return;
  }
  showEmptyStatus();
  documentEditor().showEmpty();
}

/// The status bar without a record.
function showEmptyStatus(): void {
  setText("syntax-check-button", text("status", "button"));
  setText("file-path", text("status", "openOrDrop"));
  setText("document-count", text("status", "rowsChars", { rows: 0, chars: 0 }));
  setText("document-encoding", "UTF-8");
  setText("document-line-ending", "LF");
  for (const id of ["save-file", "save-file-as", "format-status-button"]) setDisabled(id, true);
  hideFormatPanel();
  documentHooks.refreshDiagnosticsStatus(null);
}

/// The status bar's texts in the current language (a language change), leaving
/// the editor and the strip alone.
export function refreshStatusTexts(): void {
  const record = tabs.active();
  if (record) refreshTabStatus(record);
  else showEmptyStatus();
}

export function hideFormatPanel(): void {
  if (isPopoverOpen("formatPanel")) closePopover("formatPanel");
}

/// The encoding and line-ending selects: only the record's target format changes.
export function changeActiveFormat(select: "encoding" | "line-ending", value: string): void {
  const record = tabs.active();
  if (!record) return;
  if (select === "encoding") record.encoding = encodingFromSelect(value);
  else record.lineEnding = lineEndingFromSelect(value);
  stripView.render();
  refreshStatusBar();
  scheduleSessionSave();
}

/// An edit of the active record's text (from the editor core or the stand-in).
/// `before` and `change`: the text before the edit and the edit, when the editor knows them.
/// `rows`: the text's row count when the editor knows it (finding it from the
/// text compares it with the one the row split was kept for, which costs its length).
/// `versions`: the text's versions before and after the edit, when the editor gives them.
export function tabTextChanged(record: TabRecord, before?: string, change?: { beforeStart: number; beforeEnd: number; insertedText: string } | null, rows?: number, versions?: TextVersions): void {
  if (before !== undefined) noteTextEdit(record, before, change ?? null, versions);
  if (tabs.activeTabId === record.id && documentHooks.previewShowing(record)) documentHooks.refreshMarkdownPreview();
  stripView.updateDirtyDot(record);
  refreshTabStatus(record, rows);
  scheduleSessionSave();
}
