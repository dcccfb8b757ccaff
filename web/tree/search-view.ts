/// The result list of the name search, drawn in place of the tree, and
/// revealing a folder result in the tree.
import { activeTab } from "../documents/index.ts";
import { isPathAtOrUnder, parentPath, samePath } from "../documents/paths.ts";
import { t } from "../shell/texts.ts";
import { visibleEntries } from "./entries.ts";
import { entryRow, folderSearch, loadFolderChildren, messageRow, renderFolderTree, searchView, tree } from "./folder-tree.ts";
import type { DirectoryChild } from "./folder-search.ts";

function groupHeader(group: "files" | "folders", count: number): HTMLElement {
  const collapsible = group === "folders";
  const header = document.createElement(collapsible ? "button" : "div");
  if (header instanceof HTMLButtonElement) header.type = "button";
  header.className = "folder-search-group-header";
  header.dataset.searchGroup = group;
  header.dataset.collapsible = String(collapsible);
  const expanded = collapsible ? folderSearch.foldersExpanded : true;
  header.dataset.expanded = String(expanded);
  if (collapsible) header.setAttribute("aria-expanded", String(expanded));
  const marker = document.createElement("span");
  marker.className = "folder-search-group-marker";
  marker.setAttribute("aria-hidden", "true");
  marker.textContent = collapsible ? (expanded ? "v" : ">") : "";
  const label = document.createElement("span");
  label.className = "folder-search-group-label";
  label.textContent = t(collapsible ? "treeSearchFolders" : "treeSearchFiles");
  const counter = document.createElement("span");
  counter.className = "folder-search-group-count";
  counter.textContent = String(count);
  header.append(marker, label, counter);
  return header;
}

function resultRow(entry: DirectoryChild, activePath: string | null): HTMLElement {
  const row = entryRow(entry, false, false, activePath);
  row.classList.add("folder-search-result");
  row.style.paddingLeft = "12px";
  const marker = row.querySelector(".folder-tree-marker");
  if (marker) marker.textContent = entry.isDirectory ? ">" : "";
  row.title = entry.path;
  return row;
}

/// The list: "Loading...", "No results", or the two groups with their counts.
export function renderFolderSearchResults(target: DocumentFragment): void {
  if (folderSearch.loading) {
    target.append(messageRow(t("loading"), 0));
    return;
  }
  const shown = visibleEntries(folderSearch.results, tree.showIgnoredFolders);
  if (shown.length === 0) {
    target.append(messageRow(t("noSearchResults"), 0));
    return;
  }
  const activePath = activeTab()?.path ?? null;
  const filesFound = shown.filter((entry) => !entry.isDirectory);
  const foldersFound = shown.filter((entry) => entry.isDirectory);
  target.append(groupHeader("files", filesFound.length));
  for (const entry of filesFound) target.append(resultRow(entry, activePath));
  target.append(groupHeader("folders", foldersFound.length));
  if (folderSearch.foldersExpanded) for (const entry of foldersFound) target.append(resultRow(entry, activePath));
}

export function toggleFoldersGroup(): void {
  folderSearch.foldersExpanded = !folderSearch.foldersExpanded;
  renderFolderTree();
}

/// Opens every folder from the root down to the path, loading what is not
/// cached, and focuses the folder's row.
export async function revealFolderInTree(path: string): Promise<void> {
  const root = tree.workspaceRoot;
  if (root === null || !isPathAtOrUnder(path, root)) return;
  const chain: string[] = [];
  let reached = false;
  for (let current: string | null = path; current !== null && isPathAtOrUnder(current, root); current = parentPath(current)) {
    chain.push(current);
    if (samePath(current, root)) {
      reached = true;
      break;
    }
  }
  if (!reached) return;
  folderSearch.nextRequest();
  folderSearch.reset();
  const field = document.getElementById("folder-search-input") as HTMLInputElement | null;
  if (field) field.value = "";
  for (const folder of chain.reverse()) {
    tree.expandedFolders.add(folder);
    if (!tree.directoryCache.has(folder)) await loadFolderChildren(folder);
  }
  renderFolderTree();
  requestAnimationFrame(() => {
    const row = [...document.querySelectorAll<HTMLElement>('#folder-tree .folder-tree-row[data-directory="true"]')].find((candidate) =>
      samePath(candidate.dataset.path, path),
    );
    if (!row) return;
    row.scrollIntoView({ block: "nearest" });
    row.focus({ preventScroll: true });
  });
}

export function bindFolderSearch(): void {
  searchView.render = renderFolderSearchResults;
  const field = document.getElementById("folder-search-input") as HTMLInputElement | null;
  if (!field) return;
  field.addEventListener("input", () => folderSearch.schedule(field.value));
  field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    void folderSearch.searchNow(field.value);
  });
}
