/// The page's start-up sequence. Steps owned by other parts are hooks in their
/// fixed place; a part fills its hook when its module loads.

import { call } from "../host/host.ts";
import { applyInterfaceTexts } from "./apply-texts.ts";
import { pageHooks } from "./hooks.ts";
import { isMainWindow, storageOf } from "./page-state.ts";
import { behaviorSettings, loadViewSettings, setViewSettings } from "./settings.ts";
import { fillSettingsMenu } from "./settings-menu.ts";
import { applySyntaxTheme, loadSyntaxTheme, setSyntaxTheme } from "./themes.ts";
import { buildThemePanel } from "./theme-panel.ts";
import { bindTooltips, hideTooltip } from "./tooltips.ts";
import { loadInterfaceLanguage, setCurrentLanguage } from "./texts.ts";
import { applyViewSettings } from "./view-controls.ts";
import { watchWindowGeometry } from "./window-events.ts";

type Step = (() => void | Promise<void>) | null;

/// The start-up steps of other parts, in the places the sequence calls them.
export const startupSteps = {
  importSharedSettings: null as null | (() => Promise<"unavailable" | "unchanged" | "changed">),
  loadSnippets: null as Step,
  applySidebarWidth: null as Step,
  applyMinimapVisibility: null as Step,
  drawColorPicker: null as Step,
  renderTabStrip: null as Step,
  startAppUpdateChecks: null as Step,
  startSharedSettingsSync: null as Step,
  checkEditionStatus: null as Step,
  startCrossWindowListeners: null as Step,
  startExternalChangeCheck: null as Step,
  startDetachedWindow: null as Step,
  restoreWorkspace: null as Step,
  restoreSession: null as Step,
  openFilePaths: null as null | ((paths: string[]) => void | Promise<void>),
  startSessionSaving: null as Step,
  hideRenderLoader: null as Step,
  listenForOpenFiles: null as Step,
  watchFileDrops: null as Step,
};

/// The name of each step as it runs, for tests of the order.
export const startupLog: string[] = [];

function run(name: keyof typeof startupSteps | string, step: Step): void | Promise<void> {
  startupLog.push(name);
  if (!step) return;
  try {
    return step();
  } catch (error) {
    console.error(`Start-up step ${name} failed.`, error);
  }
}

/// Started, not awaited: a failure is logged and the start goes on.
function started(name: string, step: Step): void {
  const result = run(name, step);
  if (result instanceof Promise) result.catch((error) => console.warn(`Start-up step ${name} failed.`, error));
}

/// Initial files of the main window: the launch paths after the session, then
/// session saving is switched on.
export async function loadInitialFiles(): Promise<void> {
  let paths: string[] = [];
  let failed = false;
  try {
    const result = await call<unknown>("initial_file_paths");
    paths = Array.isArray(result) ? result.filter((path): path is string => typeof path === "string") : [];
  } catch (error) {
    failed = true;
    console.warn("Failed to read the launch paths.", error);
    await run("hideRenderLoader", startupSteps.hideRenderLoader);
  }
  try {
    await run("restoreSession", startupSteps.restoreSession);
    if (!failed && paths.length > 0 && startupSteps.openFilePaths) {
      startupLog.push("openFilePaths");
      await startupSteps.openFilePaths(paths);
    }
  } finally {
    await run("startSessionSaving", startupSteps.startSessionSaving);
  }
}

/// Reloads the page (after another edition's settings were taken over).
export const pageReload = { reload: () => location.reload() };

export async function startPage(): Promise<void> {
  const storage = storageOf();
  if (isMainWindow() && startupSteps.importSharedSettings) {
    startupLog.push("importSharedSettings");
    let outcome: string = "unavailable";
    try {
      outcome = await startupSteps.importSharedSettings();
    } catch (error) {
      console.warn("Failed to import shared settings.", error);
    }
    if (outcome === "changed") {
      pageReload.reload();
      return;
    }
  }
  startupLog.push("loadInterfaceLanguage");
  setCurrentLanguage(loadInterfaceLanguage(storage, [...(navigator.languages ?? []), navigator.language ?? ""]));
  await run("loadSnippets", startupSteps.loadSnippets);
  startupLog.push("applyInterfaceTexts");
  applyInterfaceTexts();
  startupLog.push("behaviorSettings");
  fillSettingsMenu();
  pageHooks.setLineWrap(behaviorSettings.lineWrap);
  startupLog.push("syntaxTheme");
  setSyntaxTheme(loadSyntaxTheme(storage));
  applySyntaxTheme();
  buildThemePanel();
  startupLog.push("viewSettings");
  setViewSettings(loadViewSettings(storage));
  applyViewSettings();
  await run("applySidebarWidth", startupSteps.applySidebarWidth);
  await run("applyMinimapVisibility", startupSteps.applyMinimapVisibility);
  await run("drawColorPicker", startupSteps.drawColorPicker);
  await run("renderTabStrip", startupSteps.renderTabStrip);
  startupLog.push("bindTooltips");
  bindTooltips();
  started("startAppUpdateChecks", startupSteps.startAppUpdateChecks);
  if (isMainWindow()) await run("startSharedSettingsSync", startupSteps.startSharedSettingsSync);
  if (isMainWindow()) started("checkEditionStatus", startupSteps.checkEditionStatus);
  window.addEventListener("resize", hideTooltip);
  started("startCrossWindowListeners", startupSteps.startCrossWindowListeners);
  started("startExternalChangeCheck", startupSteps.startExternalChangeCheck);
  if (isMainWindow()) {
    started("watchWindowGeometry", watchWindowGeometry);
    started("restoreWorkspace", startupSteps.restoreWorkspace);
    started("loadInitialFiles", loadInitialFiles);
    started("listenForOpenFiles", startupSteps.listenForOpenFiles);
  } else {
    started("startDetachedWindow", startupSteps.startDetachedWindow);
  }
  started("watchFileDrops", startupSteps.watchFileDrops);
  document.documentElement.dataset.pageStarted = "true";
}
