/// The folder sidebar: binds the tree, its header buttons, the context
/// menu, the name search and the resizer, and puts the documents' hooks for
/// the workspace in place.
import "./tree.css";
import { documentHooks } from "../documents/index.ts";
import { addTextApplier } from "../shell/apply-texts.ts";
import { setModalCancel } from "../shell/modals.ts";
import { startupSteps } from "../shell/startup.ts";
import { applyContextMenuTexts, bindFolderContextMenu, closeFolderContextMenu, openFolderContextMenu, rootTarget } from "./context-menu.ts";
import {
  applySidebarWidth,
  bindSidebarResizer,
  chooseWorkspaceFolder,
  clampSidebarWidth,
  closeWorkspaceFolder,

  markActiveTreeRows,
  openFileFromTree,
  openWorkspaceFolder,
  refreshFolderTree,
  renderFolderTree,
  toggleFolderExpanded,
  toggleIgnoredFolders,
  tree,
  updateIgnoredFoldersButton,
} from "./folder-tree.ts";
import { bindPathEntry, cancelPathEntry } from "./path-entry.ts";
import { bindFolderSearch, revealFolderInTree, toggleFoldersGroup } from "./search-view.ts";

function onClick(id: string, action: () => void): void {
  document.getElementById(id)?.addEventListener("click", action);
}

function rowOf(event: Event): HTMLElement | null {
  return (event.target as HTMLElement).closest<HTMLElement>(".folder-tree-row");
}

function bindTreeEvents(container: HTMLElement): void {
  container.addEventListener("click", (event) => {
    if ((event.target as HTMLElement).closest('[data-search-group="folders"]')) {
      toggleFoldersGroup();
      return;
    }
    const row = rowOf(event);
    const path = row?.dataset.path;
    if (!row || path === undefined) return;
    const directory = row.dataset.directory === "true";
    if (!directory) openFileFromTree(path);
    else if (row.classList.contains("folder-search-result")) void revealFolderInTree(path);
    else toggleFolderExpanded(path);
  });
  container.addEventListener("contextmenu", (event) => {
    const row = rowOf(event);
    const path = row?.dataset.path;
    if (row && path !== undefined) {
      const name = row.querySelector(".folder-tree-label")?.textContent ?? "";
      openFolderContextMenu(event, { path, name, isDirectory: row.dataset.directory === "true" });
      return;
    }
    const root = rootTarget();
    if (root) openFolderContextMenu(event, root);
    else event.preventDefault();
  });
}

export function bindFolderTree(): void {
  const container = document.getElementById("folder-tree");
  if (container) bindTreeEvents(container);
  onClick("open-folder", () => void chooseWorkspaceFolder());
  onClick("close-folder", closeWorkspaceFolder);
  onClick("refresh-folder-tree", () => void refreshFolderTree());
  onClick("toggle-ignored-folders", toggleIgnoredFolders);
  bindFolderContextMenu();
  bindPathEntry();
  setModalCancel("pathEntry", cancelPathEntry);
  bindFolderSearch();
  bindSidebarResizer();

  documentHooks.openWorkspaceFolder = openWorkspaceFolder;
  documentHooks.applySidebarWidth = (width) => {
    tree.sidebarWidth = clampSidebarWidth(width);
    applySidebarWidth();
  };
  documentHooks.closeFolderContextMenu = closeFolderContextMenu;
  documentHooks.markActiveTreeRows = markActiveTreeRows;
  startupSteps.applySidebarWidth = applySidebarWidth;
  addTextApplier(6, () => {
    updateIgnoredFoldersButton();
    applyContextMenuTexts();
    renderFolderTree();
  });
  updateIgnoredFoldersButton();
}
