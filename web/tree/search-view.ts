/// The name search field, the folders group of its result list, and
/// revealing a folder result in the tree.
import { isPathAtOrUnder, parentPath, samePath } from "../documents/paths.ts";
import { folderSearch, loadFolderChildren, renderFolderTree, revealFolderRow, tree } from "./folder-tree.ts";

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
  requestAnimationFrame(() => revealFolderRow(path)?.focus({ preventScroll: true }));
}

export function bindFolderSearch(): void {
  const field = document.getElementById("folder-search-input") as HTMLInputElement | null;
  if (!field) return;
  field.addEventListener("input", () => folderSearch.schedule(field.value));
  field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    void folderSearch.searchNow(field.value);
  });
}
