/// The workspace folder shown as a tree in the sidebar: its state, loading a
/// level at a time with a cache per folder, the one render pass, the header
/// buttons, the resizer and the stored workspace state.
import { call } from "../host/host.ts";
import { activeTab, files } from "../documents/index.ts";
import { folderDisplayName, samePath } from "../documents/paths.ts";
import { createIcon } from "../shell/icons.ts";
import { readItem, writeItem } from "../shell/storage.ts";
import { text, t } from "../shell/texts.ts";
import { FolderSearch, type DirectoryChild } from "./folder-search.ts";
import { rowElement } from "./row-elements.ts";
import { RowWindow } from "./row-window.ts";
import { folderRows, searchRows } from "./tree-rows.ts";

export const SIDEBAR_DEFAULT_PX = 260;
export const SIDEBAR_MIN_PX = 180;
export const SIDEBAR_MAX_PX = 520;
const SHOW_IGNORED_KEY = "editor.showIgnoredFolders";

export const tree = {
  workspaceRoot: null as string | null,
  sidebarWidth: SIDEBAR_DEFAULT_PX,
  /// Keyed by the exact path string the listing was asked for.
  directoryCache: new Map<string, DirectoryChild[]>(),
  expandedFolders: new Set<string>(),
  loadingFolders: new Set<string>(),
  showIgnoredFolders: readItem(SHOW_IGNORED_KEY) === "true",
  treeRefreshRunning: false,
};

export const folderSearch = new FolderSearch({
  call: (command, args) => call(command, args),
  root: () => tree.workspaceRoot,
  showIgnored: () => tree.showIgnoredFolders,
  render: () => renderFolderTree(),
  log: (message, error) => console.error(message, error),
  setTimer: (callback, ms) => setTimeout(callback, ms),
  clearTimer: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
});

function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function clampSidebarWidth(width: number): number {
  return Math.min(SIDEBAR_MAX_PX, Math.max(SIDEBAR_MIN_PX, Math.round(width)));
}

export function applySidebarWidth(): void {
  tree.sidebarWidth = clampSidebarWidth(tree.sidebarWidth);
  document.documentElement.style.setProperty("--sidebar-width", `${tree.sidebarWidth}px`);
  const visible = String(tree.workspaceRoot !== null);
  const shell = document.querySelector<HTMLElement>(".workspace-shell");
  if (shell) shell.dataset.sidebarVisible = visible;
  const sidebar = byId("folder-sidebar");
  if (sidebar) sidebar.dataset.visible = visible;
}

export function persistWorkspaceState(): void {
  call("save_workspace_state", { workspacePath: tree.workspaceRoot, sidebarWidth: clampSidebarWidth(tree.sidebarWidth) }).catch((error) =>
    console.error("Failed to save workspace state.", error),
  );
}

let rowWindow: RowWindow | null = null;

function treeWindow(): RowWindow | null {
  if (rowWindow) return rowWindow;
  const container = byId("folder-tree");
  if (!container) return null;
  rowWindow = new RowWindow(container, (row) => rowElement(row, activeTab()?.path ?? null));
  return rowWindow;
}

/// The one render pass: the rows of the whole tree (or of the search
/// results) listed again; the sidebar builds those in view.
export function renderFolderTree(): void {
  applySidebarWidth();
  const rows = treeWindow();
  if (!rows) return;
  const rootName = byId("folder-root-name");
  if (rootName) rootName.textContent = tree.workspaceRoot === null ? "" : folderDisplayName(tree.workspaceRoot);
  if (tree.workspaceRoot === null) rows.show([]);
  else if (folderSearch.query !== "") {
    const { results, loading, foldersExpanded } = folderSearch;
    rows.show(searchRows({ results, loading, foldersExpanded, showIgnoredFolders: tree.showIgnoredFolders }, { loading: t("loading"), noSearchResults: t("noSearchResults") }));
  } else rows.show(folderRows(tree, tree.workspaceRoot, { loading: t("loading"), emptyFolder: t("emptyFolder") }));
}

/// Scrolls a folder's tree row into view and returns it; null when the tree does not list it.
export function revealFolderRow(path: string): HTMLElement | null {
  const rows = treeWindow();
  if (!rows) return null;
  return rows.reveal(rows.list.findIndex((row) => row.kind === "entry" && row.entry.isDirectory && samePath(row.entry.path, path)));
}

export function markActiveTreeRows(): void {
  const activePath = activeTab()?.path ?? null;
  for (const row of document.querySelectorAll<HTMLElement>('#folder-tree .folder-tree-row[data-directory="false"]')) {
    row.dataset.active = String(samePath(row.dataset.path, activePath));
  }
}

export async function loadFolderChildren(path: string): Promise<DirectoryChild[]> {
  tree.loadingFolders.add(path);
  renderFolderTree();
  let listing: DirectoryChild[] = [];
  try {
    const reply = await call<unknown>("directory_children", { path, showIgnored: tree.showIgnoredFolders });
    listing = Array.isArray(reply) ? (reply as DirectoryChild[]) : [];
  } catch (error) {
    console.error("Failed to load directory: " + path, error);
  }
  tree.directoryCache.set(path, listing);
  tree.loadingFolders.delete(path);
  renderFolderTree();
  return listing;
}

function resetWorkspace(root: string | null): void {
  folderSearch.nextRequest();
  tree.workspaceRoot = root;
  folderSearch.reset();
  const field = byId<HTMLInputElement>("folder-search-input");
  if (field) field.value = "";
  tree.directoryCache.clear();
  tree.expandedFolders.clear();
  tree.loadingFolders.clear();
  if (root !== null) tree.expandedFolders.add(root);
  renderFolderTree();
  persistWorkspaceState();
}

export function openWorkspaceFolder(path: string): void {
  resetWorkspace(path);
  void loadFolderChildren(path);
}

export function closeWorkspaceFolder(): void {
  resetWorkspace(null);
}

export async function chooseWorkspaceFolder(): Promise<void> {
  try {
    const chosen = await call<unknown>("dialog|open", { directory: true, multiple: false });
    if (typeof chosen === "string" && chosen !== "") openWorkspaceFolder(chosen);
  } catch (error) {
    console.error("Failed to choose a folder.", error);
  }
}

export function toggleFolderExpanded(path: string): void {
  if (tree.expandedFolders.has(path)) {
    tree.expandedFolders.delete(path);
    renderFolderTree();
    return;
  }
  tree.expandedFolders.add(path);
  renderFolderTree();
  if (!tree.directoryCache.has(path)) void loadFolderChildren(path);
}

/// Reloads the root and every other expanded folder in turn, stopping when
/// the workspace changes; then runs the search again when one is set.
async function reloadExpanded(root: string): Promise<void> {
  const folders = [root, ...[...tree.expandedFolders].filter((folder) => !samePath(folder, root))];
  for (const folder of folders) {
    if (tree.workspaceRoot === null || !samePath(tree.workspaceRoot, root)) return;
    await loadFolderChildren(folder);
  }
  if (tree.workspaceRoot !== null && samePath(tree.workspaceRoot, root) && folderSearch.query !== "") {
    await folderSearch.run(folderSearch.nextRequest());
  }
}

function setRefreshBusy(busy: boolean): void {
  const button = byId<HTMLButtonElement>("refresh-folder-tree");
  if (!button) return;
  button.disabled = busy;
  button.dataset.loading = String(busy);
  button.setAttribute("aria-busy", String(busy));
}

export async function refreshFolderTree(): Promise<void> {
  const root = tree.workspaceRoot;
  if (root === null || tree.treeRefreshRunning) return;
  tree.treeRefreshRunning = true;
  setRefreshBusy(true);
  try {
    tree.directoryCache.clear();
    tree.loadingFolders.clear();
    folderSearch.results = [];
    renderFolderTree();
    await reloadExpanded(root);
  } finally {
    tree.treeRefreshRunning = false;
    setRefreshBusy(false);
  }
}

/// The ignored-folders button as the state says (also on a language change).
export function updateIgnoredFoldersButton(): void {
  const button = byId("toggle-ignored-folders");
  if (!button) return;
  const shown = tree.showIgnoredFolders;
  const key = shown ? "hideIgnoredFolders" : "showIgnoredFolders";
  button.dataset.active = String(shown);
  button.dataset.tooltipKey = key;
  button.setAttribute("aria-label", text("tooltips", key));
  const icon = createIcon(shown ? "eye" : "eye-off");
  if (icon) {
    icon.setAttribute("aria-hidden", "true");
    button.replaceChildren(icon);
  }
}

export function toggleIgnoredFolders(): void {
  tree.showIgnoredFolders = !tree.showIgnoredFolders;
  writeItem(SHOW_IGNORED_KEY, String(tree.showIgnoredFolders));
  updateIgnoredFoldersButton();
  tree.directoryCache.clear();
  folderSearch.results = [];
  renderFolderTree();
  if (tree.workspaceRoot !== null) void reloadExpanded(tree.workspaceRoot);
}

/// After a file operation: the folder's listing is loaded again and awaited,
/// then a set search runs again (not awaited).
export async function reloadFolder(path: string): Promise<void> {
  tree.directoryCache.delete(path);
  await loadFolderChildren(path);
  if (folderSearch.query !== "") void folderSearch.run(folderSearch.nextRequest());
}

export function openFileFromTree(path: string): void {
  void files.openFilePath(path);
}

/// Dragging the resizer: the width follows the pointer, clamped, and is stored on release.
export function bindSidebarResizer(): void {
  const resizer = byId("sidebar-resizer");
  if (!resizer) return;
  let drag: { x: number; width: number; pointer: number } | null = null;
  resizer.addEventListener("pointerdown", (event) => {
    event.preventDefault();
    drag = { x: event.clientX, width: tree.sidebarWidth, pointer: event.pointerId };
    resizer.setPointerCapture(event.pointerId);
  });
  resizer.addEventListener("pointermove", (event) => {
    if (!drag || !resizer.hasPointerCapture(event.pointerId)) return;
    tree.sidebarWidth = clampSidebarWidth(drag.width + event.clientX - drag.x);
    applySidebarWidth();
  });
  const end = (event: PointerEvent) => {
    if (resizer.hasPointerCapture(event.pointerId)) resizer.releasePointerCapture(event.pointerId);
    if (!drag) return;
    drag = null;
    persistWorkspaceState();
  };
  resizer.addEventListener("pointerup", end);
  resizer.addEventListener("pointercancel", end);
}
