/// The compare view: the active record's text beside another text (a
/// chosen file or the file's version on disk), row for row, in two panes
/// scrolled together; each pane's button takes its content.
import { call } from "../host/host.ts";
import {
  activateTab,
  captureActiveView,
  documentHooks,
  externalChanges,
  refreshStatusBar,
  refreshTabStatus,
  scheduleSessionSave,
  stripView,
  tabs,
} from "../documents/index.ts";
import type { TabRecord } from "../documents/tab-record.ts";
import { documentEditor } from "../documents/editor-link.ts";
import type { ExternalChange } from "../documents/external-change.ts";
import { supportedExtensions } from "../documents/opening.ts";
import { baseName } from "../documents/paths.ts";
import { normalizeLineEnds, stripByteOrderMark } from "../documents/text-format.ts";
import { closePanelsForFullView } from "../shell/full-view.ts";
import { englishOrJapanese, t, text } from "../shell/texts.ts";
import { buildCompareRows, paneHtml, type CompareSummary } from "./line-diff.ts";

interface CompareSession {
  leftTabId: string;
  rightText: string;
  rightTitle: string;
  externalChange: ExternalChange | null;
}

let compareActive = false;
let compareSession: CompareSession | null = null;
let compareSummary: CompareSummary | null = null;

function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

function setText(id: string, value: string): void {
  const element = byId(id);
  if (element) element.textContent = value;
}

export function isCompareActive(): boolean {
  return compareActive;
}

/// The summary, labels and buttons in the interface language (also on a language change).
export function applyCompareTexts(): void {
  if (compareSummary) setText("diff-summary", t("fileCompareSummary", { ...compareSummary }));
  if (!compareSession) return;
  const external = compareSession.externalChange !== null;
  setText("diff-left-label", text("compare", external ? "pavix" : "current"));
  setText("diff-right-label", text("compare", external ? "external" : "compared"));
  setText("diff-accept-left", text("compare", "accept"));
  setText("diff-accept-right", text("compare", "accept"));
}

function setCompareMode(on: boolean): void {
  if (on === compareActive) return;
  if (on) {
    captureActiveView();
    closePanelsForFullView();
  }
  compareActive = on;
  const flag = String(on);
  for (const element of document.querySelectorAll<HTMLElement>(".workspace-shell, .editor-workspace")) element.dataset.diffActive = flag;
  const area = byId("diff-area");
  if (area) area.hidden = !on;
  const button = byId("diff-button");
  if (button) button.dataset.active = flag;
  documentHooks.refreshMarkdownPreview();
  documentEditor().comparisonChanged();
  if (!on) {
    refreshStatusBar();
    documentEditor().focus();
  }
}

function closeNoDifference(): void {
  const modal = byId("diff-no-difference-modal");
  if (modal) modal.hidden = true;
  endCompare(false);
}

export function showNoDifference(): void {
  endCompare(false);
  closePanelsForFullView();
  setText("diff-no-difference-message", t("fileCompareNoDifference"));
  setText("diff-no-difference-ok", t("ok"));
  const modal = byId("diff-no-difference-modal");
  if (modal) modal.hidden = false;
  setTimeout(() => byId("diff-no-difference-ok")?.focus(), 0);
}

/// Opens the view for the record against the text; false when they do not
/// differ (the no-difference notice shows instead).
export function openCompare(record: TabRecord, rightText: string, rightTitle: string, change: ExternalChange | null): boolean {
  if (record.id === tabs.activeTabId) documentEditor().syncFromEditor(record);
  const { rows, summary } = buildCompareRows(record.text, rightText);
  if (summary.added === 0 && summary.removed === 0 && summary.changed === 0) {
    showNoDifference();
    return false;
  }
  compareSummary = summary;
  compareSession = { leftTabId: record.id, rightText, rightTitle, externalChange: change };
  setText("diff-left-title", record.path ?? record.title);
  setText("diff-right-title", rightTitle);
  applyCompareTexts();
  for (const side of ["left", "right"] as const) {
    const code = byId(`diff-${side}-code`);
    if (code) code.innerHTML = paneHtml(rows, side);
  }
  setCompareMode(true);
  for (const side of ["left", "right"]) {
    const scroll = byId(`diff-${side}-scroll`);
    if (scroll) scroll.scrollTo(0, 0);
  }
  return true;
}

export function endCompare(giveBack: boolean): void {
  const change = compareSession?.externalChange ?? null;
  compareSummary = null;
  compareSession = null;
  setCompareMode(false);
  externalChanges.compareEnded(change, giveBack);
}

export function acceptCompareSide(side: "left" | "right"): void {
  const session = compareSession;
  if (!session) return;
  const record = tabs.find(session.leftTabId);
  if (!record) {
    endCompare(false);
    return;
  }
  if (tabs.activeTabId !== record.id) activateTab(record.id);
  if (session.externalChange) {
    // The monitor puts the file's text in (for the right side) and makes the disk version the saved one.
    externalChanges.acceptCompareSide(side, session.externalChange);
  } else {
    if (side === "right") {
      documentEditor().replaceText(record, session.rightText);
      documentHooks.dropDiagnostics(record);
    }
    stripView.updateDirtyDot(record);
    refreshTabStatus(record);
    scheduleSessionSave();
  }
  endCompare(false);
}

/// The `#diff-button`: a chosen file against the active record.
export async function startFileCompare(): Promise<void> {
  const record = tabs.active();
  if (record?.markdownGuide) return;
  if (!record) {
    window.alert(t("fileCompareNoActive"));
    return;
  }
  let chosen: unknown;
  try {
    chosen = await call("dialog|open", {
      title: t("fileCompareChoose"),
      multiple: false,
      filters: [{ name: "Supported files", extensions: supportedExtensions }],
    });
  } catch (error) {
    console.error("Failed to choose a file to compare.", error);
    return;
  }
  const path = Array.isArray(chosen) ? chosen[0] : chosen;
  if (typeof path !== "string" || path === "") return;
  let rightText: string;
  try {
    rightText = normalizeLineEnds(stripByteOrderMark(await call<string>("read_file_text", { path })));
  } catch (error) {
    console.error("Failed to compare " + path, error);
    window.alert(`${t("binaryFileBlocked")}\n\n${baseName(path)}`);
    return;
  }
  const current = tabs.find(record.id);
  if (current) openCompare(current, rightText, path, null);
}

/// The title of the right side for a change on disk.
function externalTitle(path: string): string {
  return `${path} (${englishOrJapanese({ en: "external changes", ja: "外部で変更された内容" })})`;
}

function syncScroll(from: HTMLElement, to: HTMLElement): void {
  from.addEventListener("scroll", () => {
    if (to.scrollTop !== from.scrollTop) to.scrollTop = from.scrollTop;
  });
}

export function bindCompareView(): void {
  byId("diff-button")?.addEventListener("click", () => void startFileCompare());
  byId("diff-exit")?.addEventListener("click", () => endCompare(true));
  byId("diff-accept-left")?.addEventListener("click", () => acceptCompareSide("left"));
  byId("diff-accept-right")?.addEventListener("click", () => acceptCompareSide("right"));
  byId("diff-no-difference-ok")?.addEventListener("click", closeNoDifference);
  const left = byId("diff-left-scroll");
  const right = byId("diff-right-scroll");
  if (left && right) {
    syncScroll(left, right);
    syncScroll(right, left);
  }
  documentHooks.compareActive = isCompareActive;
  documentHooks.openCompareForChange = (record, change) => openCompare(record, change.diskText, externalTitle(change.path), change);
  documentHooks.releaseCompare = (ids) => {
    if (compareSession && ids.has(compareSession.leftTabId)) endCompare(false);
  };
}
