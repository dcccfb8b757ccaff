/// The status bar's syntax-check button and the check of one tab.
import { call } from "../host/host.ts";
import { byId } from "../shell/elements.ts";
import { pageHooks } from "../shell/hooks.ts";
import { currentLanguage, text } from "../shell/texts.ts";
import { activeTab, documentHooks, tabs } from "../documents/index.ts";
import type { TabRecord } from "../documents/tab-record.ts";
import { endBusy, showBusy } from "./dialog.ts";
import { blankPhpBlocks, buildDiagnosticRanges, parseDiagnostics, syntaxAction } from "./diagnostics.ts";
import { openLanguageToolsPanel, toolState } from "./panel.ts";
import { clearActiveDiagnostics, diagnosticsByTab, dropTabDiagnostics, rerenderDiagnostics, updateSyntaxStatus } from "./results.ts";

/// The button's role for markdown files and the syntax guide's tab, filled by
/// the markdown part; until then such tabs take the common rules.
export const markdownSyntaxButton = {
  owns(record: TabRecord): boolean {
    return false;
  },
  refresh(record: TabRecord): void {},
  click(record: TabRecord): void {},
};

function actionOf(record: TabRecord | null) {
  return syntaxAction(record, toolState);
}

export function updateSyntaxCheckButton(record: TabRecord | null): void {
  if (record && markdownSyntaxButton.owns(record)) {
    markdownSyntaxButton.refresh(record);
    return;
  }
  const button = byId<HTMLButtonElement>("syntax-check-button");
  const { action } = actionOf(record);
  button.textContent = text("status", "button");
  button.disabled = false;
  button.setAttribute("aria-disabled", String(action !== "run"));
  button.dataset.action = action;
}

export function runSyntaxCheck(): Promise<void> {
  const record = activeTab();
  if (!record) {
    clearActiveDiagnostics();
    return Promise.resolve();
  }
  return checkTabSyntax(record);
}

export async function checkTabSyntax(record: TabRecord): Promise<void> {
  const { action, tool } = actionOf(record);
  if (action !== "run" || !tool || !record.path) {
    if (dropTabDiagnostics(record.id) && record.id === activeTab()?.id) rerenderDiagnostics();
    return;
  }
  const id = record.id;
  const path = record.path;
  const sent = record.text;
  // The check runs in the background: the window draws the busy state meanwhile.
  showBusy(text("status", "checkingTitle"), text("status", "checkingFile"));
  try {
    const reply = parseDiagnostics(await call<unknown>("lsp_diagnostics", { path, text: blankPhpBlocks(path, sent) }));
    const current = tabs.find(id);
    // A reply for a closed tab or a changed text no longer applies.
    if (!current || current.text !== sent) return;
    diagnosticsByTab.set(id, buildDiagnosticRanges(sent, tool, path, reply, currentLanguage() === "ja"));
    if (activeTab()?.id === id) rerenderDiagnostics();
  } catch (error) {
    console.error("Failed to run language server diagnostics.", error);
    const current = tabs.find(id);
    if (current && dropTabDiagnostics(id) && activeTab()?.id === id) rerenderDiagnostics();
  } finally {
    endBusy();
  }
}

function onButtonClick(event: MouseEvent): void {
  event.stopPropagation();
  const record = activeTab();
  if (!record || record.markdownGuide) {
    if (record && markdownSyntaxButton.owns(record)) markdownSyntaxButton.click(record);
    return;
  }
  if (markdownSyntaxButton.owns(record)) {
    markdownSyntaxButton.click(record);
    return;
  }
  const { action, tool } = actionOf(record);
  if (action === "run") void checkTabSyntax(record);
  else if (action === "open-tools") openLanguageToolsPanel(tool);
}

export function bindSyntaxCheck(): void {
  byId("syntax-check-button").addEventListener("click", onButtonClick);
  documentHooks.dropDiagnostics = (record) => {
    if (!dropTabDiagnostics(record.id) || record.id !== activeTab()?.id) return;
    updateSyntaxStatus(record);
    // An edit within one row redraws only that row; the gutter's marks of the
    // dropped list need the full pass, once, as the list is gone afterwards.
    pageHooks.scheduleRender(0, false, "diagnostics-change");
  };
  documentHooks.refreshDiagnosticsStatus = (record) => {
    updateSyntaxCheckButton(record);
    updateSyntaxStatus(record);
  };
}
