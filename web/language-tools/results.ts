/// The check results per tab, drawn by the editor and counted in the status bar.
import { byId } from "../shell/elements.ts";
import { pageHooks } from "../shell/hooks.ts";
import { text } from "../shell/texts.ts";
import { activeTab, refreshStatusBar } from "../documents/index.ts";
import { diagnosticRows, syntaxStatus, type DiagnosticRange } from "./diagnostics.ts";

/// Tab id to its last check's ranges; no entry means no check result.
export const diagnosticsByTab = new Map<string, DiagnosticRange[]>();

export function tabDiagnostics(id: string): readonly DiagnosticRange[] | null {
  return diagnosticsByTab.get(id) ?? null;
}

/// Removes a tab's entry; the caller redraws and refreshes.
export function dropTabDiagnostics(id: string): boolean {
  return diagnosticsByTab.delete(id);
}

export function dropAllDiagnostics(): void {
  diagnosticsByTab.clear();
}

export function rerenderDiagnostics(): void {
  pageHooks.scheduleRender(0, false, "diagnostics-change");
  refreshStatusBar();
}

/// Drops the active tab's list (every list without an active tab) and redraws when one went.
export function clearActiveDiagnostics(): void {
  const tab = activeTab();
  let dropped: boolean;
  if (tab) dropped = dropTabDiagnostics(tab.id);
  else {
    dropped = diagnosticsByTab.size > 0;
    dropAllDiagnostics();
  }
  if (dropped) rerenderDiagnostics();
}

/// The status-bar count of the active tab.
export function updateSyntaxStatus(tab: { id: string; text: string } | null): void {
  const count = byId("syntax-error-count");
  const ranges = tab ? tabDiagnostics(tab.id) : null;
  const status = syntaxStatus(ranges && tab ? diagnosticRows(tab.text, ranges) : null);
  if (!status) {
    count.hidden = true;
    count.textContent = "";
    count.dataset.status = "";
    return;
  }
  count.hidden = false;
  count.dataset.status = status.status;
  count.textContent = status.status === "error" ? text("status", "errors", { rows: status.rows }) : text("status", "noErrors");
}

