/// The language-tools panel: the per-tool states, enabling, disabling and
/// uninstalling through the back end's pack commands.
import { call, presented } from "../host/host.ts";
import { byId } from "../shell/elements.ts";
import { configurePopover } from "../shell/popovers.ts";
import { pageHooks } from "../shell/hooks.ts";
import { readItem, writeItem } from "../shell/storage.ts";
import { currentLanguage, englishOrJapanese, t } from "../shell/texts.ts";
import { activeTab, refreshStatusBar } from "../documents/index.ts";
import { askQuestion, clearBusyFlag, showBusy, showResult } from "./dialog.ts";
import { clearActiveDiagnostics, dropAllDiagnostics } from "./results.ts";
import { languageToolOfTab } from "./diagnostics.ts";
import {
  defaultToolSettings,
  errorMessage,
  installErrorText,
  languageToolIds,
  languageTools,
  LSP_SETTINGS_KEY,
  lspDialogTexts,
  parseToolSettings,
  serializeToolSettings,
  uninstallErrorText,
  type LanguageToolId,
  type LanguageToolState,
  type LspDialogText,
} from "./tools.ts";

interface LspPackStatus {
  lspInstalled: boolean;
}
interface LspToolStatus {
  available: boolean;
}

let settings = defaultToolSettings();
const running = new Set<LanguageToolId>();

export function toolState(id: LanguageToolId): LanguageToolState {
  return settings[id];
}

export function loadLanguageToolSettings(): void {
  try {
    settings = parseToolSettings(readItem(LSP_SETTINGS_KEY));
  } catch (error) {
    console.error("Failed to load LSP settings.", error);
    settings = defaultToolSettings();
  }
}

export function saveLanguageToolSettings(): void {
  writeItem(LSP_SETTINGS_KEY, serializeToolSettings(settings));
}

function dialogText(key: LspDialogText, id: LanguageToolId): string {
  return englishOrJapanese(lspDialogTexts[key], { name: languageTools[id].name });
}

const japanese = () => currentLanguage() === "ja";

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

const STATE_TEXT: Record<LanguageToolState, string> = {
  notInstalled: "lspStatusNotInstalled",
  installed: "lspStatusInstalled",
  enabled: "lspStatusEnabled",
};

/// An action button's click rebuilds the list and so detaches the button; the
/// click stops here so the page does not take it for one outside the panel.
function onClick(button: HTMLButtonElement, action: () => void): void {
  button.addEventListener("click", (event) => {
    event.stopPropagation();
    action();
  });
}

export function renderLanguageToolsPanel(): void {
  byId("lsp-title").textContent = t("lspTitle");
  byId("lsp-description").textContent = t("lspDescription");
  byId("lsp-notice").textContent = t("lspStoreSafeNotice");
  const list = byId("lsp-list");
  list.replaceChildren();
  for (const id of languageToolIds) {
    const tool = languageTools[id];
    const state = settings[id];
    const item = element("div", "lsp-item");
    item.dataset.state = state;
    item.dataset.toolId = id;
    const body = element("div", "lsp-item-body");
    body.append(
      element("div", "lsp-item-title", tool.name),
      element("div", "lsp-item-details", `${t("lspExtensions")}: ${tool.extensions}`),
      element("div", "lsp-item-note", tool.note),
    );
    const controls = element("div", "lsp-item-controls");
    const status = element("span", "lsp-status", t(STATE_TEXT[state]));
    status.dataset.state = state;
    controls.append(status);
    const action = element("button", "lsp-action", state === "enabled" ? t("lspDisable") : t("lspEnable"));
    action.type = "button";
    if (state === "enabled") onClick(action, () => disableLanguageTool(id));
    else {
      action.disabled = running.has(id);
      onClick(action, () => void enableLanguageTool(id));
    }
    controls.append(action);
    if (state !== "notInstalled") {
      const uninstall = element("button", "lsp-action is-danger", dialogText("uninstall", id));
      uninstall.type = "button";
      uninstall.disabled = running.has(id);
      onClick(uninstall, () => void uninstallLanguageTool(id));
      controls.append(uninstall);
    }
    item.append(body, controls);
    list.append(item);
  }
}

function focusTool(id: LanguageToolId | null): void {
  if (!id) return;
  const item = byId("lsp-list").querySelector<HTMLElement>(`.lsp-item[data-tool-id="${id}"]`);
  item?.scrollIntoView({ block: "nearest" });
  item?.querySelector<HTMLButtonElement>("button")?.focus();
}

/// Shows the panel where it was last placed, rebuilt, at the given tool.
export function openLanguageToolsPanel(id: LanguageToolId | null): void {
  const panel = byId("lsp-panel");
  panel.hidden = false;
  byId("lsp-button").setAttribute("aria-expanded", "true");
  renderLanguageToolsPanel();
  focusTool(id);
}

/// True when the tool's server can be used, after installing its pack with consent.
export async function ensureLanguageToolReady(id: LanguageToolId): Promise<boolean> {
  try {
    if ((await call<LspPackStatus>("lsp_pack_status", { toolId: id })).lspInstalled) return true;
    if ((await call<LspToolStatus>("lsp_tool_status", { toolId: id })).available) return true;
    const message = dialogText(id === "java" ? "installMessageJava" : "installMessage", id);
    if (!(await askQuestion(dialogText("installTitle", id), message, dialogText("cancel", id), dialogText("install", id)))) return false;
    showBusy(dialogText("installingTitle", id), dialogText("installingMessage", id));
    // The install holds the window: the busy state is put on screen first.
    await presented();
    const status = await call<LspPackStatus>("install_lsp_pack", { toolId: id });
    if (status.lspInstalled) {
      await showResult(dialogText("installedTitle", id), dialogText("installedMessage", id), dialogText("close", id));
      return true;
    }
    await showResult(dialogText("failureTitle", id), dialogText("installNotCompleted", id), dialogText("close", id));
    return false;
  } catch (error) {
    console.error("Failed to install language support.", error);
    await showResult(dialogText("failureTitle", id), installErrorText(errorMessage(error), japanese()), dialogText("close", id));
    return false;
  } finally {
    clearBusyFlag();
  }
}

export async function enableLanguageTool(id: LanguageToolId): Promise<void> {
  if (running.has(id)) return;
  running.add(id);
  renderLanguageToolsPanel();
  try {
    if (await ensureLanguageToolReady(id)) {
      settings[id] = "enabled";
      saveLanguageToolSettings();
      refreshStatusBar();
    }
  } finally {
    running.delete(id);
    renderLanguageToolsPanel();
  }
}

export function disableLanguageTool(id: LanguageToolId): void {
  settings[id] = "installed";
  saveLanguageToolSettings();
  renderLanguageToolsPanel();
  const tab = activeTab();
  if (tab && languageToolOfTab(tab) === id) clearActiveDiagnostics();
  else refreshStatusBar();
}

export async function uninstallLanguageTool(id: LanguageToolId): Promise<void> {
  if (running.has(id)) return;
  const confirmed = await askQuestion(dialogText("uninstallTitle", id), dialogText("uninstallMessage", id), dialogText("cancel", id), dialogText("uninstall", id));
  if (!confirmed) return;
  running.add(id);
  renderLanguageToolsPanel();
  try {
    showBusy(dialogText("uninstallingTitle", id), dialogText("uninstallingMessage", id));
    await presented();
    const status = await call<LspPackStatus>("uninstall_lsp_pack", { toolId: id });
    let available = false;
    try {
      available = (await call<LspToolStatus>("lsp_tool_status", { toolId: id })).available === true;
    } catch {
      available = false;
    }
    settings[id] = status.lspInstalled || available ? "installed" : "notInstalled";
    saveLanguageToolSettings();
    dropAllDiagnostics();
    running.delete(id);
    renderLanguageToolsPanel();
    pageHooks.scheduleRender(0, false, "diagnostics-change");
    refreshStatusBar();
    await showResult(dialogText("uninstalledTitle", id), dialogText("uninstalledMessage", id), dialogText("close", id));
  } catch (error) {
    console.error("Failed to uninstall language support.", error);
    await showResult(dialogText("failureTitle", id), uninstallErrorText(errorMessage(error), japanese()), dialogText("close", id));
  } finally {
    clearBusyFlag();
    running.delete(id);
    renderLanguageToolsPanel();
  }
}

export function bindLanguageToolsPanel(): void {
  loadLanguageToolSettings();
  configurePopover("lsp", {
    onOpen: () => {
      renderLanguageToolsPanel();
      const tab = activeTab();
      // Focus after the panel is shown.
      const id = tab ? languageToolOfTab(tab) : null;
      requestAnimationFrame(() => focusTool(id));
    },
  });
}
